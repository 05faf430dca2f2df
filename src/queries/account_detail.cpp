// CONSULTARCUENTA (transaction CC): the current account of one credit
// invoice: its header, its invoices and its summary.
#include "queries/account_detail.h"

#include <array>

#include "queries/body_scan.h"
#include "queries/list_walk.h"
#include "queries/operation.h"
#include "queries/queries.h"
#include "soap/xml_reader.h"
#include "util/call_chain.h"
#include "util/files.h"

namespace vezorad {

namespace {

constexpr std::string_view kResultFile = "tamugfc_listadocuenta.csv";

// The invoice fields' test texts, tried in this order; the first that the
// upper-case name begins with selects the field.
constexpr std::array<std::string_view, 29> kTests = {
    "CUITEMISOR",     "RAZONSOCIALEMI", "CODTIPOCMP",       "PTOVTA",
    "NROCMP",         "CUITRECEPTOR",   "RAZONSOCIALRECEP", "TIPOCODAUTO",
    "CODAUTORIZACION", "FECHAEMISION",  "FECHAPUESTADISPO", "FECHAVENPAGO",
    "FECHAVENACEP",   "IMPORTETOTAL",   "CODMONEDA",        "COTIZACIONMONEDA",
    "CBUEMISOR",      "ALIASEMISOR",    "CODIGO",           "BASEIMPONIBLE",
    "IMPORTE",        "ESTADO",         "FECHAHORAESTADO",  "TIPOACEP",
    "FECHAHORAACEP",  "CODMOTIVO",      "DESCMOTIVO",       "JUSTIFICACION",
    "CBUDEPAGO",
};

// Values of the first elements a body scan yields for each name, in order.
template <std::size_t N>
std::string FirstValuesLine(BodyScan& scan, std::string_view type,
                            const std::array<std::string_view, N>& names) {
  std::string line(type);
  for (std::string_view name : names) {
    line.push_back(',');
    if (const TXmlNode* node = scan.First(name)) line.append(NodeText(*node));
  }
  return line;
}

constexpr std::array<std::string_view, 3> kHeaderNames = {"codCtaCte", "estado",
                                                          "fechaHoraEstado"};
constexpr std::array<std::string_view, 4> kSummaryNames = {"importeInicial", "saldo",
                                                           "codMoneda", "cotizacionMonedaUlt"};

}  // namespace

void DETALLECUENTA(RunContext& run, std::string_view response) {
  RoutineScope scope("DETALLECUENTA");
  FieldDump dump(run, run.settings.LDEBUG);
  LineSink sink(run, OutputPath(run, kResultFile));

  TXmlDocument document;
  document.Read(response);
  BodyScan scan(document);
  sink.Add(FirstValuesLine(scan, "1", kHeaderNames));

  std::array<std::string, kTests.size()> fields;
  std::string upper;
  for (const TXmlNode* invoice = scan.First("factura"); invoice != nullptr;
       invoice = scan.Next()) {
    for (std::string& field : fields) field.clear();
    TXmlIterator nodes(invoice);
    for (const TXmlNode* node = nodes.Next(); node != nullptr; node = nodes.Next()) {
      if (!node->HasName()) continue;
      UpperInto(node->cName(), upper);
      dump.Add(upper, *node);
      for (std::size_t i = 0; i < kTests.size(); ++i) {
        if (BeginsWith(upper, kTests[i])) {
          fields[i] = NodeText(*node);
          break;
        }
      }
    }
    std::string line = "2";
    for (const std::string& field : fields) line.append(",").append(field);
    sink.Add(std::move(line));
  }

  sink.Add(FirstValuesLine(scan, "3", kSummaryNames));
}

FlagList CONSULTARCUENTA(RunContext& run, const std::string& cuit, const std::string& environment,
                         bool debug, const std::string& p9, const std::string& p10,
                         const std::string& p11, const std::string& p12) {
  RoutineScope scope("CONSULTARCUENTA");
  const QueryCommon common{cuit, environment, debug};
  BORRA(run, OutputPath(run, kResultFile));

  std::string body;
  body.append(EnvelopeLine(9, "<idCtaCte>"));
  body.append(EnvelopeLine(12, "<idFactura>"));
  body.append(ElementLine(15, "CUITEmisor", p9));
  body.append(ElementLine(15, "codTipoCmp", p10));
  body.append(ElementLine(15, "ptoVta", p11));
  body.append(ElementLine(15, "nroCmp", p12));
  body.append(EnvelopeLine(12, "</idFactura>"));
  body.append(EnvelopeLine(9, "</idCtaCte>"));

  std::optional<Answer> answer = RunExchange(run, common, "consultarCtaCteRequest", body);
  if (!answer) return {};
  ReadListAnswer(run, *answer, "CTACTE", "ARRAYOBSERVACIONES", &DETALLECUENTA);
  return {};
}

}  // namespace vezorad
