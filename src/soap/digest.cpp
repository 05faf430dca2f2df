// SPDX-License-Identifier: Apache-2.0
#include "soap/digest.h"

#include <algorithm>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "soap/xml_reader.h"
#include "util/call_chain.h"
#include "util/files.h"
#include "util/values.h"

namespace vezorad {
namespace {

constexpr const char* kDumpFile = "valores.txt";
constexpr std::string_view kDumpArrow = "  ----->   ";
constexpr std::string_view kMaskedValue = "********";
constexpr std::size_t kDumpNameWidth = 40;
// Dump lines are handed to WRITEFILE in batches of this many.
constexpr std::size_t kDumpBatch = 4096;

using NameSet = std::unordered_set<std::string_view>;

// Access-ticket answers of WSAA.
const NameSet& TicketNames() {
  static const NameSet names = {"FAULTCODE",      "FAULTSTRING", "GENERATIONTIME",
                                "EXPIRATIONTIME", "DESTINATION", "TOKEN",
                                "SIGN"};
  return names;
}

// Every WSFECRED answer.
const NameSet& ServiceNames() {
  static const NameSet names = {
      "ALIASEMISOR",        "ARRAYCODIGODESCRIPCION",
      "ARRAYCOMPROBANTES",  "ARRAYCTASCOMITENTE",
      "ARRAYERRORES",       "ARRAYERRORESFORMATO",
      "ARRAYINFOSCTACTE",   "ARRAYOBSERVACION",
      "ARRAYOBSERVACIONES", "ARRAYSUBTOTALESIVA",
      "ARRAYTIPOSRETENCIONES", "ARRAYTIPOSCOMPROBANTE",
      "ARRAYTIPOSESTADO",   "AUTHREQUEST",
      "AUTHSERVER",         "AUTORIZACION",
      "CBUEMISOR",          "CODAUTORIZACION",
      "CODCTACTE",          "CODIGO",
      "CODIGODESCRIPCION",  "CODIGODESCRIPCIONSTRING",
      "CODIGOJURISDICCION", "CODMONEDA",
      "CODTIPOCMP",         "COMPROBANTE",
      "CONSULTARTIPOSCOMPROBANTERETURN", "CONSULTARTIPOSESTADORETURN",
      "CONSULTARULTIMOREMITORETURN", "COTIZACIONMONEDA",
      "CTACTE",             "CUITEMISOR",
      "CUENTADEPOSITANTE",  "CUITRECEPTOR",
      "CUITREPRESENTADA",   "DBSERVER",
      "DESCRIPCION",        "DENOMINACION",
      "DESCRIPCIONJURISDICCION", "DUMMYRETURN",
      "ESTADO",             "ESTADOACTUAL",
      "EVENTO",             "FAULTCODE",
      "FAULTSTRING",        "FECHAEMISION",
      "FECHAPUESTADISPO",   "FECHAVENPAGO",
      "FECHAVENACEP",       "FECHAHORAESTADO",
      "FECHAOPER",          "FECHAVENCIMIENTO",
      "HAYMAS",             "IDCLIENTE",
      "IDREQ",              "IMPORTETOTAL",
      "IMPORTETOTALFC",     "MONTODESDE",
      "NROCOMPROBANTE",     "NROCMP",
      "OBLIGADO",           "OBSERVACION",
      "PTOVTA",             "PORCENTAJERETENCION",
      "REGISTRARRECEPCIONRETURN", "RAZONSOCIALEMI",
      "RAZONSOCIALRECEP",   "RESULTADO",
      "SALDOACEPTADO",      "SUBCUENTACOMITENTE",
      "SUBTOTALIVA",        "SIGN",
      "TIPOCODAUTO",        "TOKEN"};
  return names;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Blanks at the start, spaces at the end removed (as ALLTRIM does), without
// a copy.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

// The value rule: trimmed, then ISO dates become dd/mm/yyyy and ISO
// date-times "yyyy-mm-dd hh:mm:ss.fff" (the 11th character dropped, at most
// twelve characters kept after it); then trimmed again.
std::string ItemValueOf(const TXmlNode* node) {
  if (!node->HasData()) return {};
  const std::string_view value = Trimmed(node->cData());
  if (value.size() < 8 || value[4] != '-' || value[7] != '-') return std::string(value);
  std::string rewritten;
  if (value.size() == 10) {
    rewritten.append(value.substr(8, 2)).append("/").append(value.substr(5, 2)).append("/");
    rewritten.append(value.substr(0, 4));
  } else {
    rewritten.append(value.substr(0, 10)).append(" ");
    if (value.size() > 11) rewritten.append(value.substr(11, 12));
  }
  return std::string(Trimmed(rewritten));
}

std::string DumpLine(const ResponseItem& item) {
  std::string line = item.NAME;
  if (line.size() < kDumpNameWidth) line.append(kDumpNameWidth - line.size(), ' ');
  line += kDumpArrow;
  // The ticket's credentials never reach the dump.
  if (item.NAME == "TOKEN" || item.NAME == "SIGN") {
    line += kMaskedValue;
  } else {
    line += item.VALUE;
  }
  return line;
}

// The digest of a document already read, in document order. With `only`,
// an item is kept only when its name is also one of those; the dump (debug
// mode) lists every named node either way. Without a run context nothing is
// removed or written.
ResponseDigest Digest(RunContext* run, const TXmlDocument& document, std::string_view selector,
                      std::string_view known_selector, const NameSet& names,
                      const std::span<const std::string_view>* only) {
  if (run != nullptr) run->os.files.Remove(kDumpFile);

  const bool dump = run != nullptr && run->settings.LDEBUG;
  bool keep = UPPER(selector) == known_selector;
  // The names that may be kept when the caller restricts them: those of
  // `only` that the selector's set holds.
  std::vector<std::string_view> wanted;
  if (only != nullptr) {
    for (std::string_view name : *only) {
      if (names.count(name) != 0) wanted.push_back(name);
    }
    if (wanted.empty()) keep = false;
  }
  ResponseDigest digest;
  if (!keep && !dump) return digest;  // nothing to keep, nothing to write

  std::vector<std::optional<std::string>> dump_lines;
  std::string name;
  for (const TXmlNode* node = document.oRoot()->NextInTree(); node != nullptr;
       node = node->NextInTree()) {
    if (!node->HasName()) continue;
    const std::string_view raw = Trimmed(node->cName());
    bool kept = false;
    if (only != nullptr) {
      // A few names: compared in place, no upper-case copy unless needed.
      if (keep) {
        kept = std::any_of(wanted.begin(), wanted.end(),
                           [raw](std::string_view w) { return UpperEquals(raw, w); });
      }
      if (!kept && !dump) continue;
      UpperInto(raw, name);
    } else {
      UpperInto(raw, name);
      kept = keep && names.count(name) != 0;
      if (!kept && !dump) continue;
    }
    ResponseItem item{name, ItemValueOf(node)};
    if (dump) {
      dump_lines.emplace_back(DumpLine(item));
      if (dump_lines.size() == kDumpBatch) {
        WRITEFILE(*run, kDumpFile, dump_lines);
        dump_lines.clear();
      }
    }
    if (kept) digest.push_back(std::move(item));
  }
  if (!dump_lines.empty()) WRITEFILE(*run, kDumpFile, dump_lines);
  return digest;
}

ResponseDigest Digest(RunContext& run, std::string_view answer, std::string_view selector,
                      std::string_view known_selector, const NameSet& names) {
  TXmlDocument document;
  document.Read(answer);  // a malformed answer simply leaves a smaller tree
  return Digest(&run, document, selector, known_selector, names, nullptr);
}

}  // namespace

ResponseDigest LEERXML(RunContext& run, std::string_view answer, std::string_view selector) {
  RoutineScope scope("LEERXML");
  return Digest(run, answer, selector, "TA", TicketNames());
}

ResponseDigest LEERXMLREC(RunContext& run, std::string_view answer, std::string_view selector) {
  RoutineScope scope("LEERXMLREC");
  return Digest(run, answer, selector, "TODOS", ServiceNames());
}

ResponseDigest LEERXMLREC(RunContext& run, const TXmlDocument& document,
                          std::string_view selector) {
  RoutineScope scope("LEERXMLREC");
  return Digest(&run, document, selector, "TODOS", ServiceNames(), nullptr);
}

ResponseDigest LEERXMLREC(RunContext& run, const TXmlDocument& document,
                          std::string_view selector, std::span<const std::string_view> names) {
  RoutineScope scope("LEERXMLREC");
  return Digest(&run, document, selector, "TODOS", ServiceNames(), &names);
}

ResponseDigest DigestItems(const TXmlDocument& document, std::string_view selector) {
  RoutineScope scope("LEERXMLREC");
  return Digest(nullptr, document, selector, "TODOS", ServiceNames(), nullptr);
}

std::size_t FindItem(const ResponseDigest& digest, std::string_view name) {
  for (std::size_t i = 0; i < digest.size(); ++i) {
    if (digest[i].NAME == name) return i + 1;
  }
  return 0;
}

std::string ItemValue(const ResponseDigest& digest, std::string_view name,
                      std::string_view fallback) {
  const std::size_t at = FindItem(digest, name);
  return at == 0 ? std::string(fallback) : digest[at - 1].VALUE;
}

}  // namespace vezorad
