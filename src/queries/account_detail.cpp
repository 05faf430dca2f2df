// SPDX-License-Identifier: Apache-2.0
// CONSULTARCUENTA (transaction CC): the current account of one credit
// invoice: its header, its invoices and its summary, and beside them every
// element of the account's lists and its totals.
#include "queries/account_detail.h"

#include <array>

#include "queries/body_scan.h"
#include "queries/child_records.h"
#include "queries/list_walk.h"
#include "queries/operation.h"
#include "queries/queries.h"
#include "queries/result_files.h"
#include "soap/xml_reader.h"
#include "util/call_chain.h"
#include "util/files.h"
#include "util/values.h"

namespace vezorad {

namespace {

constexpr std::string_view kResultFile = result_files::kAccount;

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

// The field of the payment CBU (test "CBUDEPAGO"). The current contract
// sends that CBU as the agent's report's CBUAgtDptoCltv
// (infoTransferencia/infoAgtDptoCltv), which fills the same field.
constexpr std::size_t kPaymentCbuField = 28;
static_assert(kTests[kPaymentCbuField] == "CBUDEPAGO");
constexpr std::string_view kAgentCbu = "CBUAGTDPTOCLTV";

// The invoice's IVA columns (tests "CODIGO", "BASEIMPONIBLE", "IMPORTE"):
// filled only by the children of the invoice's first IVA subtotal, never by
// another subtotal, an other tax or an item, whose elements bear names that
// the same tests take.
constexpr std::size_t kFirstIvaField = 18;
constexpr std::size_t kLastIvaField = 20;
static_assert(kTests[kFirstIvaField] == "CODIGO" && kTests[kLastIvaField] == "IMPORTE");
constexpr std::string_view kIvaSubtotal = "SUBTOTALIVA";

// The first child of `parent` whose upper-case name is exactly `upper_name`;
// nullptr when `parent` is nullptr or has none.
const TXmlNode* Child(const TXmlNode* parent, std::string_view upper_name) {
  if (parent == nullptr) return nullptr;
  for (const TXmlNode* child = parent->oChild(); child != nullptr; child = child->oNext()) {
    if (child->HasName() && UpperEquals(child->cName(), upper_name)) return child;
  }
  return nullptr;
}

std::string_view TextOf(const TXmlNode* node) {
  return node == nullptr ? std::string_view() : node->cData();
}

// The account element: the first element of the SOAP Body (the whole answer
// when it has none) whose upper-case name is exactly "CTACTE", the name the
// result marker is looked up by; nullptr when there is none.
const TXmlNode* AccountElement(const BodyScan& scan, const TXmlDocument& document) {
  const TXmlNode* top = scan.body() != nullptr ? scan.body() : document.oRoot();
  TXmlIterator nodes(top);
  for (const TXmlNode* node = nodes.Next(); node != nullptr; node = nodes.Next()) {
    if (node->nType() == kXmlElement && UpperEquals(node->cName(), "CTACTE")) return node;
  }
  return nullptr;
}

// The header line: "1", the account's code, state and state date and time,
// each from the account's own elements (ctaCte/codCtaCte and
// ctaCte/estadoCtaCte/estado, .../fechaHoraEstado).
std::string HeaderLine(const RunContext& run, const TXmlNode* account) {
  const TXmlNode* state = Child(account, "ESTADOCTACTE");
  return ResultLine(run, {"1", TextOf(Child(account, "CODCTACTE")), TextOf(Child(state, "ESTADO")),
                          TextOf(Child(state, "FECHAHORAESTADO"))});
}

// The summary line: "3", then the account's own initial amount, balance,
// currency and last exchange rate (children of ctaCte), never an invoice's
// element of a similar name.
constexpr std::array<std::string_view, 4> kSummaryNames = {"IMPORTEINICIAL", "SALDO", "CODMONEDA",
                                                           "COTIZACIONMONEDAULT"};
std::string SummaryLine(const RunContext& run, const TXmlNode* account) {
  std::string line = "3";
  for (std::string_view name : kSummaryNames) {
    line.push_back(',');
    AppendResultField(run, line, TextOf(Child(account, name)));
  }
  return line;
}

// The detail file: every element of every list of the account, one line
// each, typed by its first word, then the account's totals.
constexpr std::string_view kDetailFile = result_files::kAccountDetail;

constexpr std::array<std::string_view, 3> kIvaFields = {"codigo", "baseImponible", "importe"};
constexpr std::array<std::string_view, 4> kTaxFields = {"codigo", "detalle", "baseImponible",
                                                        "importe"};
constexpr std::array<std::string_view, 3> kReasonFields = {"codMotivo", "descMotivo",
                                                           "justificacion"};
// A note's own values (never those of the invoice it refers to), in the
// order of the voucher's type, its state where the type has it.
constexpr std::array<std::string_view, 29> kNoteFields = {
    "cuitEmisor",       "razonSocialEmi",   "codTipoCmp",      "ptoVta",
    "nroCmp",           "cuitReceptor",     "razonSocialRecep", "tipoCodAuto",
    "codAutorizacion",  "fechaEmision",     "fechaPuestaDispo", "fechaVenPago",
    "fechaVenAcep",     "importeTotal",     "codMoneda",       "cotizacionMoneda",
    "CBUEmisor",        "AliasEmisor",      "esAnulacion",     "esPostAceptacion",
    "datosGenerales",   "datosComerciales", "leyendaComercial", "codCtaCte",
    "estado/estado",    "estado/fechaHoraEstado", "tipoAcep",  "fechaHoraAcep",
    "opcionTransferencia"};
constexpr std::array<std::string_view, 2> kFormFields = {"codigo", "descripcion"};
constexpr std::array<std::string_view, 4> kRetentionFields = {"codTipo", "importe", "porcentaje",
                                                              "descMotivo"};
constexpr std::array<std::string_view, 2> kAdjustmentFields = {"codigo", "importe"};
constexpr std::array<std::string_view, 5> kTotalFields = {
    "importeTotalNotasDC", "importeCancelado", "importeTotalRetPesos", "importeEmbargoPesos",
    "saldoAceptado"};

void WriteAccountDetail(RunContext& run, const TXmlNode* account) {
  LineSink sink(run, OutputPath(run, kDetailFile));
  const TXmlNode* invoice = ChildNamed(account, "factura");
  AddChildRecords(sink, ChildNamed(invoice, "arraySubtotalesIVA"), "subtotalIVA", "IVA",
                  kIvaFields);
  AddChildRecords(sink, ChildNamed(invoice, "arrayOtrosTributos"), "otroTributo", "TRIBUTO",
                  kTaxFields);
  AddChildRecords(sink, ChildNamed(invoice, "arrayMotivosRechazo"), "motivoRechazo",
                  "MOTIVORECHAZO", kReasonFields);
  AddChildRecords(sink, ChildNamed(account, "arrayNotasDCAsociadas"), "comprobante", "NOTA",
                  kNoteFields);
  AddChildRecords(sink, ChildNamed(account, "arrayFormasCancelacion"), "codigoDescripcion",
                  "FORMACANCELACION", kFormFields);
  AddChildRecords(sink, ChildNamed(account, "arrayRetenciones"), "retencion", "RETENCION",
                  kRetentionFields);
  AddChildRecords(sink, ChildNamed(account, "arrayAjustesOperacion"), "ajuste", "AJUSTE",
                  kAdjustmentFields);
  sink.Add(RecordLine(run, "TOTALES", account, kTotalFields));
}

}  // namespace

void DETALLECUENTA(RunContext& run, std::string_view response) {
  RoutineScope scope("DETALLECUENTA");
  FieldDump dump(run, run.settings.LDEBUG);
  LineSink sink(run, OutputPath(run, kResultFile));

  TXmlDocument document;
  document.Read(response);
  BodyScan scan(document);
  const TXmlNode* account = AccountElement(scan, document);
  sink.Add(HeaderLine(run, account));

  std::array<std::string, kTests.size()> fields;
  std::string upper;
  for (const TXmlNode* invoice = scan.First("factura"); invoice != nullptr;
       invoice = scan.Next()) {
    for (std::string& field : fields) field.clear();
    const TXmlNode* first_iva = nullptr;
    TXmlIterator nodes(invoice);
    for (const TXmlNode* node = nodes.Next(); node != nullptr; node = nodes.Next()) {
      if (!node->HasName()) continue;
      UpperInto(node->cName(), upper);
      dump.Add(upper, *node);
      if (first_iva == nullptr && upper == kIvaSubtotal) first_iva = node;
      std::size_t i = 0;
      while (i < kTests.size() && !BeginsWith(upper, kTests[i])) ++i;
      if (i == kTests.size() && upper == kAgentCbu) i = kPaymentCbuField;
      if (i >= kFirstIvaField && i <= kLastIvaField && node->oParent() != first_iva) continue;
      if (i < kTests.size()) fields[i] = NodeText(*node);
    }
    std::string line = "2";
    for (const std::string& field : fields) {
      line.push_back(',');
      AppendResultField(run, line, field);
    }
    sink.Add(std::move(line));
  }

  sink.Add(SummaryLine(run, account));
  sink.Flush();
  WriteAccountDetail(run, account);
}

FlagList CONSULTARCUENTA(RunContext& run, const std::string& cuit, const std::string& environment,
                         bool debug, const std::string& p9, const std::string& p10,
                         const std::string& p11, const std::string& p12) {
  RoutineScope scope("CONSULTARCUENTA");
  const QueryCommon common{cuit, environment, debug};
  BORRA(run, OutputPath(run, kResultFile));
  BORRA(run, OutputPath(run, kDetailFile));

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
