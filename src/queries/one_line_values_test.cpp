// SPDX-License-Identifier: Apache-2.0
// One record, one line, in every transaction: a value the service sends with
// CR, LF or another control character in it is written with a space for
// each, and nothing else in any line changes. Each case takes a sample
// answer, runs the transaction on it as it is and again with one value made
// hostile; the second result must be the first with that value, spaces for
// its control characters, in its place.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "queries/queries.h"
#include "queries/query_test_fixture.h"

namespace vezorad {
namespace {

using testing::QueryTest;
using testing::Sample;

constexpr char kCuit[] = "20111111112";

struct HostileCase {
  const char* label;
  const char* contract;                    // WSFECRED_CONTRACT
  std::vector<std::string> samples;        // the answers, in order
  std::size_t hostile_answer;              // which of them gets the value
  std::string from;                        // a value of that answer (1252)
  std::string to;                          // what stands there instead
  std::string file;                        // the file compared
  std::function<void(RunContext&)> run;
  // Made in the answer before either run, when given: its first `insert_after`
  // is followed by `insert`.
  std::string insert_after = {};
  std::string insert = {};
};

std::string ReplaceFirst(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "no '" << from << "'";
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The value as a line holds it: a space for each control character.
std::string Spaced(std::string value) {
  for (char& c : value) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') c = ' ';
  }
  return value;
}

class OneLineValuesTest : public QueryTest {
 protected:
  // The file `c.file` after running `c` on `answers`, from a clean start.
  std::string RunOn(const HostileCase& c, const std::vector<std::string>& answers) {
    for (const std::string& path : {c.file, settings.CFILEERROR, settings.CFILESALIDA}) {
      fake.files.files.erase(path);
    }
    settings.install.WSFECRED_CONTRACT = c.contract;
    Answers(answers);
    c.run(run);
    return File(c.file);
  }
};

TEST_F(OneLineValuesTest, ControlCharactersInAValueBecomeSpaces) {
  settings.LSILENCIOSO = true;
  const std::string error_file = settings.CFILEERROR;
  const std::string single_result = settings.CFILESALIDA;
  const auto out = [](const char* name) { return std::string(testing::kOut) + name; };
  const HostileCase cases[] = {
      {"M: amount", "v1", {"consultarMontoObligadoRecepcion.ok.xml"}, 0, "4500000.00",
       "4500000.00\r\n20111111112,30222222223,N,0.00", single_result,
       [](RunContext& r) { CONSULTARMONTO(r, kCuit, "H", false, "30222222223", "20240521"); }},
      {"T: a table's description", "v1",
       {"consultarTiposFormasCancelacion.ok.xml", "consultarTiposMotivosRechazo.ok.xml",
        "consultarTiposAjustesOperacion.ok.xml", "consultarTiposRetenciones.ok.xml"},
       0, "Transferencia bancaria", "Transferencia\r\n9,bancaria\t\x01",
       out("tamugfc_tabla_formasdecancelacion.csv"),
       [](RunContext& r) { CONSULTARTABLAS(r, kCuit, "H", false); }},
      {"CO: sub-account", "v1", {"consultarCuentasComitente.ok.xml"}, 0, "220781",
       "2207\n1045,81", out("tamugfc_tabla_cuentascomitente.csv"),
       [](RunContext& r) { CONSULTARCOMITENTE(r, kCuit, "H", false); }},
      {"CO v2: agent name", "v2", {"v2/consultarCuentasEnAgtDptoCltv.ok.xml"}, 0,
       "AGENTE DE DEPOSITO EJEMPLO SA", "AGENTE\r\n30555555551,X,1-2,Y",
       out("tamugfc_tabla_cuentascomitente.csv"),
       [](RunContext& r) { CONSULTARCOMITENTE(r, kCuit, "H", false); }},
      {"I: invoice number", "v1", {"informarFacturaAgtDptoCltv.ok.xml"}, 0, "1175",
       "11\r\n75", single_result,
       [](RunContext& r) {
         INFORMARAGENTEDEPOSITO(r, kCuit, "H", false, "30222222223", "201", "5", "1175", "1045",
                                "220781");
       }},
      {"CF v2: agent name", "v2", {"v2/consultarFacturasAgtDptoCltv.ok.xml"}, 0,
       "AGENTE DE DEPOSITO EJEMPLO SA", "AGENTE\r\n30222222223,201", out("tamugfc_listadoinformados.csv"),
       [](RunContext& r) {
         CONSULTARFACTURASINFO(r, kCuit, "H", false, "30222222223", "201", "5", "1175", "", "", "");
       }},
      {"L1: account state", "v1", {"consultarCtasCtes.ok.xml"}, 0, "Modificable",
       "Modi\r\n1,1500099,Aceptada", out("tamugfc_listadoctasctes.csv"),
       [](RunContext& r) { CONSULTARCTASCTES(r, kCuit, "H", false, "E", "", "", "", "", ""); }},
      {"L2: issuer name", "v1", {"consultarComprobantes.ok.xml"}, 0, "INSUMOS DEL LITORAL SA",
       "ACME\r\n1,30999999999,FAKE SA", out("tamugfc_listadocbtes.csv"),
       [](RunContext& r) { CONSULTARCBTES(r, kCuit, "H", false, "R", "", "", "", "", ""); }},
      {"CC: the invoice's rejection justification", "v1", {"consultarCtaCte.ok.xml"}, 0,
       "Precio mal", "Precio mal\r\n3,0.00,0.00,PES,1", out("tamugfc_listadocuenta.csv"),
       [](RunContext& r) { CONSULTARCUENTA(r, kCuit, "H", false, "30222222223", "201", "5", "1198"); },
       "</fechaHoraAcep>",
       "<arrayMotivosRechazo><motivoRechazo><codMotivo>2</codMotivo><descMotivo>Diferencia de "
       "precio</descMotivo><justificacion>Precio mal</justificacion></motivoRechazo>"
       "</arrayMotivosRechazo>"},
      {"an error the service reports", "v1", {"consultarCtasCtes.erroresFormato.xml"}, 0,
       "del elemento 'estadoCtaCte'", "del elemento\r\n'estadoCtaCte'\x01", error_file,
       [](RunContext& r) { CONSULTARCTASCTES(r, kCuit, "H", false, "E", "", "", "", "", ""); }},
      {"an observation", "v1", {"consultarCtasCtes.observacion.xml"}, 0,
       "no ha arrojado", "no\r\nha\x1B arrojado", error_file,
       [](RunContext& r) { CONSULTARCTASCTES(r, kCuit, "H", false, "E", "", "", "", "", ""); }},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> answers;
    for (const std::string& sample : c.samples) answers.push_back(Sample(sample));
    if (!c.insert_after.empty()) {
      answers[c.hostile_answer] = ReplaceFirst(answers[c.hostile_answer], c.insert_after,
                                               c.insert_after + c.insert);
    }
    const std::string clean = RunOn(c, answers);
    ASSERT_NE(clean, "<absent>");
    ASSERT_NE(clean.find(c.from), std::string::npos) << clean;
    answers[c.hostile_answer] = ReplaceFirst(answers[c.hostile_answer], c.from, c.to);
    const std::string hostile = RunOn(c, answers);
    EXPECT_EQ(hostile, ReplaceFirst(clean, c.from, Spaced(c.to)));
  }
}

}  // namespace
}  // namespace vezorad
