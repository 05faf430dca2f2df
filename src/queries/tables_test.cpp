// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "queries/queries.h"
#include "queries/query_test_fixture.h"

namespace vezorad {
namespace {

using testing::Answer;
using testing::QueryTest;
using testing::Sample;
using testing::Wrap;

const char kForms[] = "tamugfc_tabla_formasdecancelacion.csv";
const char kReasons[] = "tamugfc_tabla_motivosderechazo.csv";
const char kAdjustments[] = "tamugfc_tabla_ajustesdeoperacion.csv";
const char kRetentions[] = "tamugfc_tabla_tiposderetenciones.csv";

const char kFormsFile[] = "1,Transferencia bancaria\r\n2,Cheque\r\n3,Cesi\xF3n\r\n";
const char kReasonsFile[] =
    "1,Mercader\xED" "a no entregada o servicio no prestado\r\n2,Diferencia de precio\r\n"
    "3,Comprobante emitido por error\r\n";
const char kAdjustmentsFile[] =
    "1,Ajuste por diferencia de tipo de cambio\r\n2,Ajuste por redondeo\r\n";
const char kRetentionsFile[] =
    "1,Nacional - Impuesto a las Ganancias,2.00\r\n902,Buenos Aires - Ingresos Brutos,3.00\r\n"
    "904,C\xF3rdoba - Ingresos Brutos,2.50\r\n";

class TablesTest : public QueryTest {
 protected:
  void OldTables() {
    for (const char* name : {kForms, kReasons, kAdjustments, kRetentions}) {
      fake.files.files[OutPath(name)] = "old\r\n";
    }
  }
};

TEST_F(TablesTest, FourExchangesGiveFourTables) {
  OldTables();
  Answers({Sample("consultarTiposFormasCancelacion.ok.xml"),
           Sample("consultarTiposMotivosRechazo.ok.xml"),
           Sample("consultarTiposAjustesOperacion.ok.xml"),
           Sample("consultarTiposRetenciones.ok.xml")});
  EXPECT_FALSE(CONSULTARTABLAS(run, "20111111112", "H", false).ok);
  EXPECT_EQ(PostedBodies(), (std::vector<std::string>{
                                Wrap("consultarTiposFormasCancelacionRequest", ""),
                                Wrap("consultarTiposMotivosRechazoRequest", ""),
                                Wrap("consultarTiposAjustesOperacionRequest", ""),
                                Wrap("consultarTiposRetencionesRequest", "")}));
  EXPECT_EQ(File(OutPath(kForms)), kFormsFile);
  EXPECT_EQ(File(OutPath(kReasons)), kReasonsFile);
  EXPECT_EQ(File(OutPath(kAdjustments)), kAdjustmentsFile);
  EXPECT_EQ(File(OutPath(kRetentions)), kRetentionsFile);
  EXPECT_EQ(File(RequestCopy()),
            Wrap("consultarTiposRetencionesRequest", "", "********", "********"));
  EXPECT_NE(File(ResponseCopy()).find("Ingresos Brutos"), std::string::npos);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ErrorFile(), "<absent>");
}

TEST_F(TablesTest, FirstFailureEndsTheQuery) {
  const std::string errors = Answer(
      "<r><arrayErrores><codigoDescripcion><codigo>600</codigo><descripcion>No autorizado"
      "</descripcion></codigoDescripcion></arrayErrores></r>");
  const std::string no_marker = Answer("<r><codigo>1</codigo></r>");
  struct Case {
    const char* label;
    std::vector<std::string> answers;
    std::size_t posts;
    std::vector<std::string> present;
    std::string error_file;
    std::string request_copy_of;
    std::vector<std::string> boxes;
  } cases[] = {
      {"service error on the second", {Sample("consultarTiposFormasCancelacion.ok.xml"), errors},
       2, {kForms}, "600 - No autorizado\r\n", "consultarTiposMotivosRechazoRequest", {}},
      {"no marker on the third",
       {Sample("consultarTiposFormasCancelacion.ok.xml"),
        Sample("consultarTiposMotivosRechazo.ok.xml"), no_marker},
       3, {kForms, kReasons}, "ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n",
       "consultarTiposAjustesOperacionRequest", {}},
      {"empty answer on the first", {""}, 1, {},
       "ERROR INDETERMINADO... REVISAR XML RESPUESTA\r\n",
       "consultarTiposFormasCancelacionRequest", {"plain||Error;cRespuesta esta VACIO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fake.system.posts.clear();
    fake.system.http_responses.clear();
    fake.files.files.erase(settings.CFILEERROR);
    fake.dialogs.boxes.clear();
    settings.LSILENCIOSO = true;
    OldTables();
    Answers(c.answers);
    EXPECT_FALSE(CONSULTARTABLAS(run, "20111111112", "H", false).ok);
    EXPECT_EQ(fake.system.posts.size(), c.posts);
    for (const char* name : {kForms, kReasons, kAdjustments, kRetentions}) {
      const bool expected =
          std::find(c.present.begin(), c.present.end(), std::string(name)) != c.present.end();
      EXPECT_EQ(File(OutPath(name)) != "<absent>", expected) << name;
      EXPECT_EQ(File(OutPath(name)).find("old"), std::string::npos) << name;
    }
    EXPECT_EQ(ErrorFile(), c.error_file);
    EXPECT_EQ(File(RequestCopy()), Wrap(c.request_copy_of, "", "********", "********"));
    EXPECT_EQ(Boxes(), c.boxes);
  }
}

TEST_F(TablesTest, EmptyArrayLeavesNoFileAndGoesOn) {
  Answers({Answer("<r><arrayCodigoDescripcion/></r>"),
           Sample("consultarTiposMotivosRechazo.ok.xml"),
           Sample("consultarTiposAjustesOperacion.ok.xml"),
           Answer("<r><arrayTiposRetenciones><tipoRetencion><codigoJurisdiccion>7"
                  "</codigoJurisdiccion><porcentajeRetencion>1.5</porcentajeRetencion>"
                  "</tipoRetencion></arrayTiposRetenciones></r>")});
  CONSULTARTABLAS(run, "20111111112", "H", false);
  EXPECT_EQ(File(OutPath(kForms)), "<absent>");
  EXPECT_EQ(File(OutPath(kReasons)), kReasonsFile);
  // A missing description shifts the next item in: taken by position.
  EXPECT_EQ(File(OutPath(kRetentions)), "7,1.5,\r\n");
  EXPECT_EQ(ErrorFile(), "<absent>");
}

TEST_F(TablesTest, NoTicketFetchesNothing) {
  fake.files.files[TicketPath()] = "short";
  settings.LSILENCIOSO = true;
  EXPECT_FALSE(CONSULTARTABLAS(run, "20111111112", "H", false).ok);
  EXPECT_TRUE(fake.system.posts.empty());
  EXPECT_EQ(ErrorFile(), "PROBLEMAS CON EL TICKET DE ACCESO - FALTA ESPECIFICAR CONTRASE\xD1" "A DEL CERTIFICADO\r\n");
}

}  // namespace
}  // namespace vezorad
