// SPDX-License-Identifier: Apache-2.0
// CONSULTARCBTES (transaction L2): the credit-invoice vouchers in which the
// represented CUIT takes part, with their IVA and other-tax lines.
#include "queries/vouchers.h"

#include <array>
#include <utility>
#include <vector>

#include "queries/body_scan.h"
#include "queries/list_walk.h"
#include "queries/operation.h"
#include "queries/paged_list.h"
#include "queries/queries.h"
#include "queries/result_files.h"
#include "soap/xml_reader.h"
#include "util/call_chain.h"
#include "util/files.h"
#include "util/values.h"

namespace vezorad {

namespace {

constexpr std::string_view kResultFile = result_files::kVouchers;

// ACAMPOS: the voucher fields, in line order.
constexpr std::array<std::string_view, 26> kFields = {
    "CUITEMISOR",      "RAZONSOCIALEMI",   "CODTIPOCMP",       "PTOVTA",
    "NROCMP",          "CUITRECEPTOR",     "RAZONSOCIALRECEP", "TIPOCODAUTO",
    "CODAUTORIZACION", "FECHAEMISION",     "FECHAPUESTADISPO", "FECHAVENPAGO",
    "FECHAVENACEP",    "IMPORTETOTAL",     "CODMONEDA",        "ESANULACION",
    "ESPOSTACEPTACION", "COTIZACIONMONEDA", "CBUEMISOR",       "CODCTACTE",
    "ESTADO",          "FECHAHORAESTADO",  "TIPOACEP",         "FECHAHORAACEP",
    "INFOAGDTPOCLTV",  "CBUDEPAGO",
};

// The ACAMPOS indexes grouped by name length, so that a node name is compared
// only with the few fields of its own length.
constexpr std::size_t kLongestField = 32;
struct FieldsByLength {
  std::array<std::array<signed char, 6>, kLongestField + 1> index{};
  constexpr FieldsByLength() {
    for (auto& bucket : index) bucket.fill(-1);
    for (std::size_t i = 0; i < kFields.size(); ++i) {
      auto& bucket = index[kFields[i].size()];
      std::size_t slot = 0;
      while (bucket[slot] >= 0) ++slot;  // a seventh field of one length fails to compile
      bucket[slot] = static_cast<signed char>(i);
    }
  }
};
constexpr FieldsByLength kFieldsByLength;

// Index in ACAMPOS of the field a node name fills (compared upper-cased), or
// -1 when it fills none.
int FieldIndex(std::string_view name) {
  if (name.size() > kLongestField) return -1;
  for (signed char i : kFieldsByLength.index[name.size()]) {
    if (i < 0) break;
    if (UpperEquals(name, kFields[static_cast<std::size_t>(i)])) return i;
  }
  return -1;
}

// The last value of each wanted name among the descendants of `entry`; the
// values are views into the document, which outlives the walk.
template <std::size_t N>
std::array<std::string_view, N> ReadEntry(const TXmlNode* entry,
                                          const std::array<std::string_view, N>& names) {
  std::array<std::string_view, N> values;
  TXmlIterator nodes(entry);
  for (const TXmlNode* node = nodes.Next(); node != nullptr; node = nodes.Next()) {
    if (!node->HasName()) continue;
    for (std::size_t i = 0; i < N; ++i) {
      if (UpperEquals(node->cName(), names[i])) {
        values[i] = node->cData();
        break;
      }
    }
  }
  return values;
}

// Appends to `lines` the values of every child of `array` named `entry`
// (compared upper-cased), in the answer's order: one tax line each.
template <std::size_t N>
void ReadEntries(const TXmlNode* array, std::string_view entry,
                 const std::array<std::string_view, N>& names,
                 std::vector<std::array<std::string_view, N>>& lines) {
  for (const TXmlNode* child = array->oChild(); child != nullptr; child = child->oNext()) {
    if (child->HasName() && UpperEquals(child->cName(), entry)) {
      lines.push_back(ReadEntry(child, names));
    }
  }
}

constexpr std::array<std::string_view, 3> kIvaNames = {"CODIGO", "BASEIMPONIBLE", "IMPORTE"};
constexpr std::array<std::string_view, 4> kOtherTaxNames = {"CODIGO", "DETALLE", "BASEIMPONIBLE",
                                                            "IMPORTE"};

template <std::size_t N>
std::string TypedLine(const RunContext& run, std::string_view type,
                      const std::array<std::string_view, N>& values) {
  std::size_t size = type.size() + N + sizeof(",filler");
  for (std::string_view value : values) size += value.size();
  std::string line;
  line.reserve(size);
  line.append(type);
  for (std::string_view value : values) {
    line.push_back(',');
    AppendResultField(run, line, value);
  }
  return line;
}

constexpr std::size_t kReportedField = 24;     // "INFOAGDTPOCLTV"
constexpr std::size_t kPaymentCbuField = 25;   // "CBUDEPAGO"
static_assert(kFields[kReportedField] == "INFOAGDTPOCLTV");
static_assert(kFields[kPaymentCbuField] == "CBUDEPAGO");

// The current contract's tail of a voucher reported to a collective
// depositary agent: infoTransferencia/infoAgtDptoCltv instead of the first
// contract's own elements. It fills the same two fields the first
// contract's infoAgDtpoCltv and CBUdePago fill: "S" (reported) and the
// agent's CBU for the payment. A transfer by other means (infoSCA) fills
// nothing. Nothing below the tail fills any other field.
void ReadTransfer(const TXmlNode* transfer,
                  std::array<std::string_view, kFields.size()>& fields) {
  for (const TXmlNode* child = transfer->oChild(); child != nullptr; child = child->oNext()) {
    if (!child->HasName() || !UpperEquals(child->cName(), "INFOAGTDPTOCLTV")) continue;
    fields[kReportedField] = "S";
    fields[kPaymentCbuField] = {};
    for (const TXmlNode* item = child->oChild(); item != nullptr; item = item->oNext()) {
      if (item->HasName() && UpperEquals(item->cName(), "CBUAGTDPTOCLTV")) {
        fields[kPaymentCbuField] = item->cData();
      }
    }
  }
}

// The voucher lines of one answer (one page), appended to the result file.
void WalkVouchers(RunContext& run, TXmlDocument& document) {
  LineSink sink(run, OutputPath(run, kResultFile));

  BodyScan scan(document);
  std::array<std::string_view, kFields.size()> fields;
  std::vector<std::array<std::string_view, 3>> iva;
  std::vector<std::array<std::string_view, 4>> other_taxes;
  for (const TXmlNode* voucher = scan.First("comprobante"); voucher != nullptr;
       voucher = scan.Next()) {
    fields.fill({});
    iva.clear();
    other_taxes.clear();
    // The voucher's fields are its own elements, at any depth, the last of
    // each name winning; what stands inside its tax arrays are tax lines, and
    // what stands inside the identification of its associated voucher (a
    // note's invoice) is that voucher's, so neither fills a field.
    TXmlIterator nodes(voucher);
    for (const TXmlNode* node = nodes.Next(); node != nullptr; node = nodes.Next()) {
      if (!node->HasName()) continue;
      const std::string_view name = node->cName();
      const int index = FieldIndex(name);
      if (index >= 0) {
        fields[static_cast<std::size_t>(index)] = node->cData();
      } else if (UpperEquals(name, "ARRAYSUBTOTALESIVA")) {
        ReadEntries(node, "SUBTOTALIVA", kIvaNames, iva);
        nodes.SkipChildren();
      } else if (UpperEquals(name, "ARRAYOTROSTRIBUTOS")) {
        ReadEntries(node, "OTROTRIBUTO", kOtherTaxNames, other_taxes);
        nodes.SkipChildren();
      } else if (UpperEquals(name, "IDCOMPROBANTEASOCIADO")) {
        nodes.SkipChildren();
      } else if (UpperEquals(name, "INFOTRANSFERENCIA")) {
        ReadTransfer(node, fields);
        nodes.SkipChildren();
      }
    }
    std::string line = TypedLine(run, "1", fields);
    line.append(",filler");
    sink.Add(std::move(line));
    for (const auto& values : iva) sink.Add(TypedLine(run, "2", values));
    for (const auto& values : other_taxes) sink.Add(TypedLine(run, "3", values));
  }
}

}  // namespace

void DETALLECBTES(RunContext& run, std::string_view response) {
  RoutineScope scope("DETALLECBTES");
  TXmlDocument document;
  document.Read(response);
  run.os.files.Remove(std::string(kFieldDumpFile));
  WalkVouchers(run, document);
}

void DETALLECBTES(RunContext& run, TXmlDocument& document) {
  RoutineScope scope("DETALLECBTES");
  run.os.files.Remove(std::string(kFieldDumpFile));
  WalkVouchers(run, document);
}

FlagList CONSULTARCBTES(RunContext& run, const std::string& cuit, const std::string& environment,
                        bool debug, const std::string& role, const std::string& p10,
                        const std::string& p11, const std::string& p12, const std::string& p13,
                        const std::string& p14) {
  RoutineScope scope("CONSULTARCBTES");
  const QueryCommon common{cuit, environment, debug};
  const std::string& counterpart = p10;
  const std::string& voucher_type = p11;
  const std::string& voucher_state = p12;
  const std::string& date_type = p13;
  const std::string from = p14.empty() ? "19900101" : p14;
  const std::string to = "21991231";

  BORRA(run, OutputPath(run, kResultFile));

  std::string body = ElementLine(9, "rolCUITRepresentada", role);
  if (!counterpart.empty()) body.append(ElementLine(9, "CUITContraparte", counterpart));
  if (!voucher_type.empty()) body.append(ElementLine(9, "codTipoCmp", voucher_type));
  if (!voucher_state.empty()) body.append(ElementLine(9, "estadoCmp", voucher_state));
  if (!date_type.empty()) {
    body.append(EnvelopeLine(9, "<fecha>"));
    body.append(ElementLine(12, "tipo", date_type));
    body.append(ElementLine(12, "desde", CONVFEC(from)));
    body.append(ElementLine(12, "hasta", CONVFEC(to)));
    body.append(EnvelopeLine(9, "</fecha>"));
  }

  // Every page's vouchers go to the one file; the field dump of the other
  // list walks is deleted when the first list arrives.
  bool first_list = true;
  PagedList list{"consultarComprobantesRequest", std::move(body), "ARRAYCOMPROBANTES",
                 "ARRAYOBSERVACIONES", [&run, &first_list](TXmlDocument& document) {
                   RoutineScope walk("DETALLECBTES");
                   if (first_list) run.os.files.Remove(std::string(kFieldDumpFile));
                   first_list = false;
                   WalkVouchers(run, document);
                 }};
  FetchPagedList(run, common, list);
  return {};
}

}  // namespace vezorad
