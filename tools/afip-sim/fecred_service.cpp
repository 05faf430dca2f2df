// SPDX-License-Identifier: Apache-2.0
#include "fecred_service.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "account_ledger.h"
#include "data_set.h"
#include "fault_plan.h"
#include "request_schema.h"
#include "sim_time.h"
#include "soap_request.h"
#include "text_codec.h"

namespace afipsim {

// Where page p of a list starts, keyed by the list's request (represented
// CUIT, operation, filters) and p; learnt when page p - 1 is answered.
// Bounded: forgotten all at once past a few thousand walks.
class PageCursors {
 public:
  // Looks up where the page named by `key` (the list's key plus "#" and the page number) begins. A
  // miss means nobody has answered the page before it since the last clear, so paged_list counts
  // matches from the list's beginning instead.
  std::optional<size_t> find(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = starts_.find(key);
    if (it == starts_.end()) return std::nullopt;
    return it->second;
  }
  // Records the data-set index where the next page of a list begins. paged_list calls it only when
  // the page it just finished has another match after it.
  void store(const std::string& key, size_t start) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Past 4096 walks the whole map is dropped before inserting, so the new start is always kept.
    // Forgotten pages are simply counted again from the beginning on their next request.
    if (starts_.size() >= 4096) starts_.clear();
    starts_[key] = start;
  }
  // After a write: a state filter may now match other entries.
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    starts_.clear();
  }

 private:
  // Mutable so that the const find can still take the lock; all three members lock it because
  // paged_list's stream closures may store from other threads.
  mutable std::mutex mutex_;
  // Maps "operation|CUIT|filters#page" to the voucher index where that page's first match sits.
  std::unordered_map<std::string, size_t> starts_;
};

namespace {

// The observation text of every empty list or failed lookup in this file, always sent with code
// 32767.
constexpr const char* kNoResults = "La búsqueda no ha arrojado resultados con los filtros indicados";
// A part stops taking items once it has reached this many bytes, so a part can exceed it by the
// last item written.
constexpr size_t kPartBytes = 64 * 1024;

// ---------------------------------------------------------------- writing

void el(std::string& o, std::string_view name, std::string_view value) {
  // The value is escaped but the element name is not; every name passed here is a literal of this
  // file.
  o += '<';
  o += name;
  o += '>';
  o += xml_escape(value);
  o += "</";
  o += name;
  o += '>';
}
// Integer overload: the number goes through std::to_string, e.g. el(o, "nroCmp", 42) writes
// <nroCmp>42</nroCmp>.
void el(std::string& o, std::string_view name, int64_t value) { el(o, name, std::to_string(value)); }
// open and close write bare tags only; every caller pairs them itself, and names are not escaped.
void open(std::string& o, std::string_view name) { (o += '<', o += name) += '>'; }
void close(std::string& o, std::string_view name) { (o += "</", o += name) += '>'; }

// The header's id names the service's version: the first contract's, or
// the current one's as its answers carry it.
std::string info_header(int64_t now_ms, Contract contract) {
  // The header's time is local time without offset, as the service writes it.
  const std::string t = format_date_time_ms(now_ms).substr(0, 19);
  // The ambiente text is fixed; the id is "v1.0.0" for the first contract and "WS-2.1.6" for any
  // other. The time keeps only the first 19 characters of format_date_time_ms.
  return "<S:Header><info xmlns=\"https://ar.gob.afip.wsfecred/FECredService/\"><ambiente>Simulador - FI1</ambiente>"
         "<fecha>" +
         t + "</fecha><id>" + (contract == Contract::v1 ? "v1.0.0" : "WS-2.1.6") + "</id></info></S:Header>";
}

// Writes the XML declaration, the envelope, the info header, and opens Body and ns2:<op>Response.
// For example, op "consultarCtaCte" opens ns2:consultarCtaCteResponse; tail(op) must close it.
std::string head(const std::string& op, int64_t now_ms, Contract contract) {
  return "<?xml version='1.0' encoding='UTF-8'?><S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\">" +
         info_header(now_ms, contract) + "<S:Body><ns2:" + op +
         "Response xmlns:ns2=\"http://ar.gob.afip.wsfecred/FECredService/\">";
}
// Closes, in reverse order, what head opened for the same op.
std::string tail(const std::string& op) { return "</ns2:" + op + "Response></S:Body></S:Envelope>"; }

// The identification as the request and echo types name it (CUITEmisor, ptoVta), unlike
// write_voucher, which spells the same fields cuitEmisor and ptovta.
void write_id(std::string& o, std::string_view name, const VoucherId& id) {
  open(o, name);
  el(o, "CUITEmisor", id.cuit_emisor);
  el(o, "codTipoCmp", id.type);
  el(o, "ptoVta", id.pos);
  el(o, "nroCmp", id.number);
  close(o, name);
}

// A depositary account as the current contract writes it (cuentaEnAgente,
// ctaAgente); the agent's name and the denomination only when known.
void write_agent_account(std::string& o, std::string_view name, const AgentAccount& a) {
  // The agent's CUIT and the account id are always written; razonSocialAgente and denominacion are
  // skipped when their text is empty.
  open(o, name);
  el(o, "cuitAgente", a.agent_cuit);
  if (!a.agent_name.empty()) el(o, "razonSocialAgente", a.agent_name);
  el(o, "idCuenta", a.id);
  if (!a.denomination.empty()) el(o, "denominacion", a.denomination);
  close(o, name);
}

// The agent's report of an invoice (infoAgtDptoCltv): when it was reported,
// to which account, whether the agent has read and received it, and then
// whether it accepted it (with the payment's id and CBU) or why not.
void write_agent_report(std::string& o, const DataSet& data, const Voucher& v) {
  // Needs v.informed_day set and a non-empty agent account list, because of the modulo below. Both
  // callers, write_voucher and facturas_informadas_v2, check these before calling.
  open(o, "infoAgtDptoCltv");
  el(o, "fechaInfo", format_date(*v.informed_day));
  const auto& accounts = data.agent_accounts();
  // The account is chosen by the voucher's comitente number modulo the list's size, e.g. comitente
  // 7 with 3 accounts gives accounts[1].
  write_agent_account(o, "ctaAgente", accounts[v.comitente % accounts.size()]);
  el(o, "recibida", v.agent_received ? "S" : "N");
  if (v.agent_received) {
    // The read date equals the report date and the reception date is the next day number, e.g. day
    // 500 reported is received on day 501.
    el(o, "fechaLectura", format_date(*v.informed_day));
    el(o, "fechaRecep", format_date(Day{v.informed_day->number + 1}));
    el(o, "aceptada", v.agent_accepted ? "S" : "N");
    if (v.agent_accepted) {
      el(o, "idPagoAgtDptoCltv", v.payment_id);
      el(o, "CBUAgtDptoCltv", v.payment_cbu);
    } else {
      // Every refusal by the agent carries this one fixed reason.
      el(o, "motivoRechazo", "Cuenta comitente inhabilitada");
    }
  }
  close(o, "infoAgtDptoCltv");
}

// Writes one voucher: the parties and identity, the dates, the amounts, then a note's associated
// invoice or an invoice's CBU, the taxes, the account code, the state, the acceptance and
// rejection, and last the contract-specific report to the agent.
void write_voucher(std::string& o, const DataSet& data, const Voucher& v, Contract contract) {
  open(o, "comprobante");
  el(o, "cuitEmisor", v.issuer.cuit);
  el(o, "razonSocialEmi", v.issuer.name);
  el(o, "codTipoCmp", v.id.type);
  el(o, "ptovta", v.id.pos);
  el(o, "nroCmp", v.id.number);
  el(o, "cuitReceptor", v.receiver.cuit);
  el(o, "razonSocialRecep", v.receiver.name);
  el(o, "tipoCodAuto", "E");
  el(o, "codAutorizacion", v.auth_code);
  el(o, "fechaEmision", format_date(v.issued));
  el(o, "fechaPuestaDispo", format_date(v.available));
  // Payment and acceptance due dates are optional on a voucher and appear only when set.
  if (v.due_payment) el(o, "fechaVenPago", format_date(*v.due_payment));
  if (v.due_acceptance) el(o, "fechaVenAcep", format_date(*v.due_acceptance));
  el(o, "importeTotal", format_amount(v.total_cents));
  el(o, "codMoneda", v.currency);
  el(o, "cotizacionMoneda", v.rate);
  // A note carries the two fixed N flags and the identification of its invoice (found through
  // invoice_index); an invoice carries CBUEmisor instead.
  if (v.is_note) {
    el(o, "esAnulacion", "N");
    el(o, "esPostAceptacion", "N");
    write_id(o, "idComprobanteAsociado", data.voucher(v.invoice_index).id);
  } else {
    el(o, "CBUEmisor", v.cbu);
  }
  // The IVA array is written even when it has no lines; the other taxes' array appears only when
  // there is at least one.
  open(o, "arraySubtotalesIVA");
  for (const TaxLine& t : v.iva) {
    open(o, "subtotalIVA");
    el(o, "codigo", t.code);
    el(o, "baseImponible", format_amount(t.base_cents));
    el(o, "importe", format_amount(t.amount_cents));
    close(o, "subtotalIVA");
  }
  close(o, "arraySubtotalesIVA");
  if (!v.other_taxes.empty()) {
    open(o, "arrayOtrosTributos");
    for (const TaxLine& t : v.other_taxes) {
      open(o, "otroTributo");
      el(o, "codigo", t.code);
      if (!t.detail.empty()) el(o, "detalle", t.detail);
      el(o, "baseImponible", format_amount(t.base_cents));
      el(o, "importe", format_amount(t.amount_cents));
      close(o, "otroTributo");
    }
    close(o, "arrayOtrosTributos");
  }
  el(o, "codCtaCte", v.account_code);
  open(o, "estado");
  el(o, "estado", v.state);
  el(o, "fechaHoraEstado", format_day_time(v.state_day, v.state_second));
  close(o, "estado");
  if (v.acceptance_type) el(o, "tipoAcep", *v.acceptance_type);
  if (v.acceptance_day) el(o, "fechaHoraAcep", format_day_time(*v.acceptance_day, v.acceptance_second));
  // The first motive comes from v.reject and any further ones from more_reasons, all inside one
  // array; more_reasons is never written without v.reject.
  if (v.reject) {
    o += "<arrayMotivosRechazo><motivoRechazo>";
    el(o, "codMotivo", v.reject->code);
    el(o, "descMotivo", v.reject->description);
    el(o, "justificacion", v.reject->justification);
    o += "</motivoRechazo>";
    for (const RejectReason& r : v.more_reasons) {
      open(o, "motivoRechazo");
      el(o, "codMotivo", r.code);
      el(o, "descMotivo", r.description);
      el(o, "justificacion", r.justification);
      close(o, "motivoRechazo");
    }
    o += "</arrayMotivosRechazo>";
  }
  // The first contract flattens the agent report into four fields; the current one writes the
  // transfer option and the nested infoTransferencia built by write_agent_report.
  if (contract == Contract::v1) {
    if (v.informed_day) {
      el(o, "infoAgDtpoCltv", "S");
      el(o, "fechaInfoAgDptoCltv", format_date(*v.informed_day));
      el(o, "idPagoAgDptoCltv", v.payment_id);
      el(o, "CBUdePago", v.payment_cbu);
    }
  } else {
    if (!v.transfer_option.empty()) el(o, "opcionTransferencia", v.transfer_option);
    // This guard is what write_agent_report relies on: an informed day and at least one agent
    // account.
    if (v.informed_day && !data.agent_accounts().empty()) {
      open(o, "infoTransferencia");
      write_agent_report(o, data, v);
      close(o, "infoTransferencia");
    }
  }
  close(o, "comprobante");
}

// Both the state and its instant come from the account, formatted from the day and the second of
// that day.
void write_account_state(std::string& o, const Account& a) {
  open(o, "estadoCtaCte");
  el(o, "estado", a.state);
  el(o, "fechaHoraEstado", format_day_time(a.state_day, a.state_second));
  close(o, "estadoCtaCte");
}

// One entry of consultarCtasCtes; opcionTransferencia exists only in the current contract, and
// saldoAceptado only once an accepted balance is known.
void write_account_info(std::string& o, const Account& a, Contract contract) {
  open(o, "infoCtaCte");
  el(o, "codCtaCte", a.code);
  write_account_state(o, a);
  write_id(o, "idFacturaCredito", a.invoice);
  el(o, "importeTotalFC", format_amount(a.total_cents));
  el(o, "saldo", format_amount(a.balance_cents));
  if (a.accepted_balance_cents) el(o, "saldoAceptado", format_amount(*a.accepted_balance_cents));
  el(o, "codMoneda", a.currency);
  if (contract == Contract::v2) el(o, "opcionTransferencia", a.transfer_option);
  close(o, "infoCtaCte");
}

// Writes a code/description list; an empty list still yields the empty array element. The entry
// name defaults to codigoDescripcion, and format errors pass codigoDescripcionString.
void write_codes(std::string& o, std::string_view array, const std::vector<std::pair<std::string, std::string>>& list,
                 std::string_view entry = "codigoDescripcion") {
  open(o, array);
  for (const auto& [code, text] : list) {
    open(o, entry);
    el(o, "codigo", code);
    el(o, "descripcion", text);
    close(o, entry);
  }
  close(o, array);
}

// ------------------------------------------------------------- validating

using CodeList = std::vector<std::pair<std::string, std::string>>;

// What the schema check and the business rules found wrong in a request.
struct Problems {
  CodeList format;  // arrayErroresFormato (Xerces codes)
  CodeList errors;  // arrayErrores (service codes)
  // Any entry in either list makes the request refused; the operations test this to stop before
  // reading the data set or the ledger.
  bool any() const { return !format.empty() || !errors.empty(); }

  // Each refused value adds two format entries, the datatype one and the element one, e.g. "abc"
  // for cuitConsultada as long.
  void bad_value(std::string_view element, const std::string& value, std::string_view type) {
    format.emplace_back("cvc-datatype-valid.1.2.1",
                        " '" + value + "' no es un valor válido para '" + std::string(type) + "'.");
    format.emplace_back("cvc-type.3.1.3",
                        " El valor '" + value + "' del elemento '" + std::string(element) + "' no es válido.");
  }
  // The allowed values appear inside brackets, e.g. bad_enum("tipo", "X", kDateKinds) lists the
  // six date kinds.
  void bad_enum(std::string_view element, const std::string& value, std::string_view allowed) {
    format.emplace_back("cvc-enumeration-valid", " El valor '" + value +
                                                     "' no es de faceta válida con respecto a la enumeración '[" +
                                                     std::string(allowed) + "]'. Debe ser un valor de la enumeración.");
    format.emplace_back("cvc-type.3.1.3",
                        " El valor '" + value + "' del elemento '" + std::string(element) + "' no es válido.");
  }
  // The length is counted in bytes (size()), and the facet is chosen by whether the value is
  // shorter than min. For example, "ab" with min 3 reports minLength '3', and a 21-byte value with
  // max 20 reports maxLength '20'.
  void bad_length(std::string_view element, const std::string& value, size_t min, size_t max, std::string_view type) {
    const bool short_value = value.size() < min;
    format.emplace_back(short_value ? "cvc-minLength-valid" : "cvc-maxLength-valid",
                        " El valor '" + value + "' con la longitud = '" + std::to_string(value.size()) +
                            "' no es de faceta válida con respecto a " + (short_value ? "minLength '" : "maxLength '") +
                            std::to_string(short_value ? min : max) + "' para el tipo '" + std::string(type) + "'.");
    format.emplace_back("cvc-type.3.1.3",
                        " El valor '" + value + "' del elemento '" + std::string(element) + "' no es válido.");
  }
  // A missing element adds a single entry naming the parent whose content is incomplete.
  void missing(std::string_view parent, std::string_view element) {
    format.emplace_back("cvc-complex-type.2.4.b", " El contenido del elemento '" + std::string(parent) +
                                                      "' no está completo. Se esperaba uno de '{" +
                                                      std::string(element) + "}'.");
  }
};

// Accepts 1 to max_digits ASCII digits with no sign, blanks or point; "" and "+1" fail, and so
// does a 12-digit value when max_digits is 11.
bool is_number(const std::string& s, size_t max_digits) {
  return !s.empty() && s.size() <= max_digits && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An absent element yields nullopt with no problem; a malformed one records bad_value and also
// yields nullopt, so only p tells the two apart.
std::optional<int64_t> number_field(const SoapRequest& r, std::initializer_list<std::string_view> path,
                                    std::string_view element, std::string_view type, size_t max_digits,
                                    Problems& p) {
  const auto t = r.text(path);
  if (!t) return std::nullopt;
  if (!is_number(*t, max_digits)) {
    p.bad_value(element, *t, type);
    return std::nullopt;
  }
  // Cannot overflow for the callers here: they allow at most 18 digits, and 999999999999999999
  // fits in int64_t.
  return std::stoll(*t);
}

// An exact, case-sensitive comparison against each allowed value.
bool one_of(const std::string& v, std::initializer_list<const char*> allowed) {
  return std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return v == a; });
}

// These texts appear in the enumeration messages and must list the same values as the one_of
// checks that use them.
constexpr const char* kDateKinds = "Emision, PuestaDispo, VenPago, VenAcep, Acep, InfoAgDptoCltv";
constexpr const char* kAccountStates = "Modificable, Aceptada, Rechazada, CanceladaTotal, InformadaAgDpto";
constexpr const char* kVoucherStates = "PendienteRecepcion, Recepcionado, Aceptado, Rechazado, InformadaAgDpto";

// An inclusive range of day numbers over one of the voucher's dates, named by kind.
struct DateRange {
  std::string kind;
  Day from, to;
};

// The date filter held by the element `name` (fecha, or the current
// contract's filtroFecha of consultarFacturasAgtDptoCltv).
std::optional<DateRange> date_range(const SoapRequest& r, Problems& p, std::string_view name = "fecha") {
  // An absent filter element gives nullopt without any problem, meaning no date restriction.
  if (!r.has({name})) return std::nullopt;
  DateRange range;
  const auto kind = r.text({name, "tipo"});
  const auto from = r.text({name, "desde"});
  const auto to = r.text({name, "hasta"});
  // The kind, from and to are checked independently, so one answer reports every problem of the
  // filter at once.
  if (!kind) p.missing(name, "tipo");
  else if (!one_of(*kind, {"Emision", "PuestaDispo", "VenPago", "VenAcep", "Acep", "InfoAgDptoCltv"}))
    p.bad_enum("tipo", *kind, kDateKinds);
  else range.kind = *kind;
  // Dates are parsed only when present; a present value that fails to parse is reported below as a
  // bad date.
  const std::optional<Day> f = from ? parse_date(*from) : std::nullopt;
  const std::optional<Day> t = to ? parse_date(*to) : std::nullopt;
  if (!from) p.missing(name, "desde");
  else if (!f) p.bad_value("desde", *from, "date");
  if (!to) p.missing(name, "hasta");
  else if (!t) p.bad_value("hasta", *to, "date");
  // Error 1013 is raised only when both ends parse and from is later than to, e.g. from day 20
  // with to day 10.
  if (f && t && *f > *t) p.errors.emplace_back("1013", "La fecha desde no puede ser posterior a la fecha hasta.");
  // p.any() also sees problems the caller recorded earlier; list_filter discards its filter in
  // that case anyway.
  if (p.any() || !f || !t) return std::nullopt;
  range.from = *f;
  range.to = *t;
  return range;
}

// Maps the filter's kind to the voucher's date; the optional dates, and any unknown kind, give
// nullopt.
std::optional<Day> voucher_day(const Voucher& v, const std::string& kind) {
  if (kind == "Emision") return v.issued;
  if (kind == "PuestaDispo") return v.available;
  if (kind == "VenPago") return v.due_payment;
  if (kind == "VenAcep") return v.due_acceptance;
  if (kind == "Acep") return v.acceptance_day;
  if (kind == "InfoAgDptoCltv") return v.informed_day;
  return std::nullopt;
}

bool in_range(const Voucher& v, const std::optional<DateRange>& range) {
  if (!range) return true;
  const auto d = voucher_day(v, range->kind);
  // A voucher without the chosen date never matches; both bounds are inclusive, e.g. from 10 to 10
  // keeps only day 10.
  return d && *d >= range->from && *d <= range->to;
}

// Reads the four fields of an identification below the path `base`, such as idCtaCte/idFactura,
// and reports every absent or malformed field.
std::optional<VoucherId> voucher_id(const SoapRequest& r, std::initializer_list<std::string_view> base, Problems& p) {
  std::vector<std::string_view> path(base);
  // Builds the full path to a leaf: base plus the field name, e.g. idCtaCte, idFactura, nroCmp.
  auto at = [&](std::string_view leaf) {
    std::vector<std::string_view> full = path;
    full.push_back(leaf);
    return full;
  };
  auto text_at = [&](std::string_view leaf) -> std::optional<std::string> {
    const auto full = at(leaf);
    // SoapRequest walks an initializer list; rebuild one of the right length.
    if (full.size() == 3) return r.text({full[0], full[1], full[2]});
    if (full.size() == 2) return r.text({full[0], full[1]});
    return r.text({full[0]});
  };
  VoucherId id;
  bool ok = true;
  struct Field {
    const char* name;
    const char* type;
    size_t digits;
  };
  // The digit limits and XML type names used in the messages, for CUITEmisor, codTipoCmp, ptoVta
  // and nroCmp.
  const Field fields[] = {{"CUITEmisor", "long", 11}, {"codTipoCmp", "short", 4}, {"ptoVta", "int", 5}, {"nroCmp", "long", 8}};
  int64_t values[4] = {};
  // All four fields are checked with no early exit, so each problem of the identification is
  // reported.
  for (size_t k = 0; k < 4; ++k) {
    const auto t = text_at(fields[k].name);
    if (!t) {
      // The missing field is reported under the last path element, e.g. idFactura.
      p.missing(path.back(), fields[k].name);
      ok = false;
    } else if (!is_number(*t, fields[k].digits)) {
      p.bad_value(fields[k].name, *t, fields[k].type);
      ok = false;
    } else {
      values[k] = std::stoll(*t);
      // The CUIT is kept as the text sent, so leading zeros survive and comparisons are textual.
      if (k == 0) id.cuit_emisor = *t;
    }
  }
  if (!ok) return std::nullopt;
  id.type = static_cast<int>(values[1]);
  id.pos = static_cast<int>(values[2]);
  id.number = values[3];
  return id;
}

// ---------------------------------------------------------------- answers

struct Context {
  const DataSet& data;
  const SoapRequest& request;
  std::string op;
  std::string ret;  // the return element
  int64_t now_ms;
  const FecredSettings& settings;
  std::shared_ptr<PageCursors> cursors;
  AccountLedger& ledger;
  Contract contract() const { return settings.contract; }
};

// Wraps `inner` in the operation's return element between head and tail.
HttpAnswer whole(const Context& c, const std::string& inner) {
  HttpAnswer a;
  a.body = head(c.op, c.now_ms, c.contract()) + "<" + c.ret + ">" + inner + "</" + c.ret + ">" + tail(c.op);
  return a;
}

// The error lists; the current contract's answers put them in the schema's
// order (arrayErrores before arrayErroresFormato).
HttpAnswer problems_answer(const Context& c, const Problems& p, const std::string& before = {}) {
  // `before` comes first, e.g. "<resultado>R</resultado>" plus the echoed identification, and the
  // error lists follow it.
  std::string inner = before;
  // With the current contract, arrayErrores comes first; with the first contract, the same list is
  // written after arrayErroresFormato.
  if (c.contract() == Contract::v2 && !p.errors.empty()) write_codes(inner, "arrayErrores", p.errors);
  if (!p.format.empty()) write_codes(inner, "arrayErroresFormato", p.format, "codigoDescripcionString");
  if (c.contract() == Contract::v1 && !p.errors.empty()) write_codes(inner, "arrayErrores", p.errors);
  return whole(c, inner);
}

// An observation answer is a one-entry code list, e.g. arrayObservaciones with 32767 and
// kNoResults.
HttpAnswer observation(const Context& c, std::string_view array, const std::string& code, const std::string& text) {
  std::string inner;
  write_codes(inner, array, {{code, text}});
  return whole(c, inner);
}

// Says whether item i of the data set matches a list's request and, when
// `out` is given and it does, appends the item to *out.
using Emit = std::function<bool(const DataSet&, size_t, std::string*)>;

// A list answer drawn item by item. The first match is sought before
// answering, so an empty result becomes the observation instead.
HttpAnswer streamed_list(const Context& c, std::shared_ptr<const DataSet> data, const std::string& array, Emit emit) {
  // Emit must append to its string only when it returns true: the scan below passes &first to
  // every candidate, and only the first match may land there.
  const size_t count = data->voucher_count();
  std::string first;
  size_t i = 0;
  while (i < count && !emit(*data, i, &first)) ++i;
  // No match at all gives the observation instead of an empty array.
  if (i == count) return observation(c, "arrayObservaciones", "32767", kNoResults);
  HttpAnswer a;
  // The body holds the head and the first item; every later item is appended through `more`.
  a.body = head(c.op, c.now_ms, c.contract()) + "<" + c.ret + "><" + array + ">" + first;
  struct State {
    size_t next;
    bool finished = false;
  };
  // The state is shared so that copies of the closure see the same cursor; scanning resumes just
  // after the first match.
  auto state = std::make_shared<State>(State{i + 1});
  const std::string closing = "</" + array + "></" + c.ret + ">" + tail(c.op);
  // The closure holds its own copies of the data set, the state and emit, and no reference to the
  // Context, so it can run after handle has returned. Each call appends matches until kPartBytes
  // or the end; the call that reaches the end also appends the closing and returns true, and any
  // call after that returns false.
  a.more = [data, state, emit, closing, count](std::string& out) {
    if (state->finished) return false;
    while (state->next < count && out.size() < kPartBytes) emit(*data, state->next++, &out);
    if (state->next >= count) {
      out += closing;
      state->finished = true;
    }
    return true;
  };
  return a;
}

// One page of a list (current contract): up to page_size matches from the
// page's start, then nroPagina and hayMas. Page p starts after (p - 1) *
// page_size matches; a walk in page order finds each start where the page
// before it left it. With endless pages every page says hayMas S and a
// start past the end wraps around to the list's beginning. A page without
// any match is the observation. `key` names the list (operation, CUIT and
// filters).
HttpAnswer paged_list(const Context& c, std::shared_ptr<const DataSet> data, const std::string& array, Emit emit,
                      int page, const std::string& key) {
  // count, size and endless are copied into the closure below, so a later change of settings does
  // not affect a page already started.
  const size_t count = data->voucher_count();
  const size_t size = c.settings.page_size;
  const bool endless = c.settings.endless_pages;
  // The index just after the n-th match counted from `from`.
  auto skip = [&](size_t from, uint64_t n) {
    // For example, skip(0, 3) returns the index right after the third match, and skip(from, 0)
    // returns from.
    size_t i = from;
    for (; i < count && n > 0; ++i) {
      if (emit(*data, i, nullptr)) --n;
    }
    return i;
  };
  // The number of matches on earlier pages, computed in 64 bits, e.g. page 3 with page_size 50
  // gives 100.
  const uint64_t before = static_cast<uint64_t>(page - 1) * size;
  size_t i = 0;
  // With endless pages the matches are counted on every request and the start wraps. For example,
  // with 25 matches, page_size 10 and page 4, 30 % 25 = 5, so the page starts after the fifth
  // match.
  if (endless) {
    uint64_t total = 0;
    for (size_t k = 0; k < count; ++k) total += emit(*data, k, nullptr) ? 1 : 0;
    // When nothing matches, i stays 0 and the scan below finds no match, so the answer is the
    // observation.
    if (total > 0) i = skip(0, before % total);
  } else if (const auto start = c.cursors->find(key + "#" + std::to_string(page))) {
    i = *start;
  } else {
    i = skip(0, before);
  }
  std::string first;
  while (i < count && !emit(*data, i, &first)) ++i;
  if (i >= count) return observation(c, "arrayObservaciones", "32767", kNoResults);

  HttpAnswer a;
  a.body = head(c.op, c.now_ms, c.contract()) + "<" + c.ret + "><" + array + ">" + first;
  struct State {
    size_t next;
    size_t written;
    bool finished = false;
  };
  // The page's first match already counts as one written entry, so the closure writes at most
  // page_size - 1 more.
  auto state = std::make_shared<State>(State{i + 1, 1});
  // nroPagina repeats the requested page, and the S or N of hayMas is written between these two
  // strings.
  const std::string closing_array = "</" + array + "><nroPagina>" + std::to_string(page) + "</nroPagina><hayMas>";
  const std::string closing = "</hayMas></" + c.ret + ">" + tail(c.op);
  // The cursor this page leaves for the next one, e.g. key#3 while answering page 2.
  const std::string next_key = key + "#" + std::to_string(page + 1);
  auto cursors = c.cursors;
  a.more = [data, state, emit, closing_array, closing, next_key, cursors, count, size, endless](std::string& out) {
    if (state->finished) return false;
    // The loop stops at page_size entries, at the end of the data set, or when the part is full.
    while (state->written < size && state->next < count && out.size() < kPartBytes) {
      if (emit(*data, state->next++, &out)) ++state->written;
    }
    // A full part with the page unfinished returns true so that the caller asks for another part;
    // the closing is not written yet.
    if (state->written < size && state->next < count) return true;
    // Endless pages always say S. Otherwise the next match after this page is sought; finding it
    // at j says S and stores j as the next page's start. For example, a page ending at index 40
    // with the next match at 47 stores 47.
    bool more = endless;
    if (!endless) {
      size_t j = state->next;
      while (j < count && !emit(*data, j, nullptr)) ++j;
      if (j < count) {
        more = true;
        cursors->store(next_key, j);
      }
    }
    out += closing_array;
    out += more ? "S" : "N";
    out += closing;
    state->finished = true;
    return true;
  };
  return a;
}

// ------------------------------------------------------------- operations

HttpAnswer monto(const Context& c) {
  // Any problem with the CUIT stops the answer before the digit rule is applied.
  Problems p;
  const auto cuit = c.request.text({"cuitConsultada"});
  if (!cuit) p.missing(c.request.operation(), "cuitConsultada");
  else if (!is_number(*cuit, 11)) p.bad_value("cuitConsultada", *cuit, "long");
  // fechaEmision is optional and only its format is checked; its value never changes the answer.
  if (const auto date = c.request.text({"fechaEmision"}); date && !parse_date(*date)) {
    p.bad_value("fechaEmision", *date, "date");
  }
  if (p.any()) return problems_answer(c, p);
  // The obligation depends only on the digit sum of the CUIT: "11111111111" sums to 11, and 11 % 3
  // = 2 gives S, while "30000000000" sums to 3 and gives N. montoDesde is fixed.
  int sum = 0;
  for (char ch : *cuit) sum += ch - '0';
  std::string inner;
  el(inner, "obligado", sum % 3 != 0 ? "S" : "N");
  el(inner, "montoDesde", "4500000.00");
  return whole(c, inner);
}

HttpAnswer code_table(const Context& c, const CodeList& rows) {
  std::string inner;
  write_codes(inner, "arrayCodigoDescripcion", rows);
  return whole(c, inner);
}

// A fixed list of three jurisdictions with their percentages, the same for every request.
HttpAnswer retentions(const Context& c) {
  struct Row {
    const char* code;
    const char* text;
    const char* pct;
  };
  static const Row kRows[] = {{"1", "Nacional - Impuesto a las Ganancias", "2.00"},
                              {"902", "Buenos Aires - Ingresos Brutos", "3.00"},
                              {"904", "Córdoba - Ingresos Brutos", "2.50"}};
  std::string inner = "<arrayTiposRetenciones>";
  for (const Row& r : kRows) {
    inner += "<tipoRetencion>";
    el(inner, "codigoJurisdiccion", r.code);
    el(inner, "descripcionJurisdiccion", r.text);
    el(inner, "porcentajeRetencion", r.pct);
    inner += "</tipoRetencion>";
  }
  inner += "</arrayTiposRetenciones>";
  return whole(c, inner);
}

// With the first contract only; it is empty when the data set has no comitente accounts, and then
// the observation uses arrayObservacion (singular).
HttpAnswer comitentes(const Context& c) {
  const auto& accounts = c.data.comitente_accounts();
  if (accounts.empty()) return observation(c, "arrayObservacion", "32767", kNoResults);
  std::string inner = "<arrayCtasComitente>";
  for (const auto& a : accounts) {
    inner += "<ctaComitente>";
    el(inner, "cuentaDepositante", a.account);
    el(inner, "subcuentaComitente", a.subaccount);
    if (!a.name.empty()) el(inner, "denominacion", a.name);
    inner += "</ctaComitente>";
  }
  inner += "</arrayCtasComitente>";
  return whole(c, inner);
}

// The first contract's report to the agent: it validates the invoice's identification and the
// comitente account, then answers A, O or R without storing anything.
HttpAnswer informar(const Context& c) {
  Problems p;
  const auto id = voucher_id(c.request, {"idCtaCte", "idFactura"}, p);
  const auto account = c.request.text({"cuentaDepositante"});
  const auto sub = c.request.text({"subcuentaComitente"});
  // An empty account or subaccount counts as missing, the same as an absent one.
  if (!account || account->empty()) p.missing(c.request.operation(), "cuentaDepositante");
  if (!sub || sub->empty()) p.missing(c.request.operation(), "subcuentaComitente");
  std::string id_part;
  // Writes the identification into id_part and then wraps it in idCtaCte; id_part stays empty when
  // the identification could not be read.
  if (id) write_id(id_part, "idFactura", *id), id_part = "<idCtaCte>" + id_part + "</idCtaCte>";
  if (p.any()) return problems_answer(c, p, "<resultado>R</resultado>" + id_part);

  const auto index = c.data.find(*id);
  // An unknown identification, or one that names a note, is an observation (resultado O with
  // 1200), not an error.
  if (!index || !c.data.is_invoice(*index)) {
    std::string inner = "<resultado>O</resultado>" + id_part;
    write_codes(inner, "arrayObservaciones",
                {{"1200", "La factura de crédito indicada no existe para la CUIT representada."}});
    return whole(c, inner);
  }
  const Voucher v = c.data.voucher(*index);
  const Account acc = c.data.account(*index);
  // 6001 takes precedence over 1108; 6002 is checked independently, so both can appear in one
  // answer.
  if (!v.represented_is_issuer) {
    p.errors.emplace_back("6001", "Sólo el emisor de la factura puede informarla al agente de depósito colectivo.");
  } else if (acc.state != "Aceptada") {
    p.errors.emplace_back("1108", "El estado actual no le permite realizar esta operación.");
  }
  const auto& known = c.data.comitente_accounts();
  if (std::none_of(known.begin(), known.end(),
                   [&](const ComitenteAccount& k) { return k.account == *account && k.subaccount == *sub; })) {
    p.errors.emplace_back("6002", "Los datos de la cuenta en el agente no son válidos para la CUIT representada");
  }
  if (p.any()) return problems_answer(c, p, "<resultado>R</resultado>" + id_part);
  // Acceptance records nothing in the ledger, so the voucher's state is unchanged afterwards.
  return whole(c, "<resultado>A</resultado>" + id_part);
}

// The depositary accounts by the current contract's names.
HttpAnswer agent_accounts(const Context& c) {
  // The current contract's list of accounts at the agent; it is empty when the data set has none,
  // and then the answer is the singular-array observation.
  const auto& accounts = c.data.agent_accounts();
  if (accounts.empty()) return observation(c, "arrayObservacion", "32767", kNoResults);
  std::string inner = "<arrayCuentasEnAgente>";
  for (const AgentAccount& a : accounts) write_agent_account(inner, "cuentaEnAgente", a);
  inner += "</arrayCuentasEnAgente>";
  return whole(c, inner);
}

// The invoice an idCtaCte names, by its account code or by its
// identification, and the idCtaCte an answer repeats. nullopt when the
// values are malformed (the problems are in p); `invoice` is empty when the
// element names no invoice of the data set.
struct AccountRef {
  std::optional<size_t> invoice;
  std::string echo;
};

// A code account reference takes precedence over an identification when the request carries both;
// only malformed values give nullopt.
std::optional<AccountRef> account_ref(const Context& c, Problems& p) {
  AccountRef ref;
  if (const auto code = c.request.text({"idCtaCte", "codCtaCte"})) {
    if (!is_number(*code, 12)) {
      p.bad_value("codCtaCte", *code, "long");
      return std::nullopt;
    }
    // The account code minus 1500000 is the data-set index, e.g. 1500042 names index 42, provided
    // that index is an invoice.
    const int64_t k = std::stoll(*code) - 1500000;
    // A code below 1500000, or one that names a note, leaves `invoice` empty but still builds the
    // echo.
    if (k >= 0 && c.data.is_invoice(static_cast<size_t>(k))) ref.invoice = static_cast<size_t>(k);
    ref.echo = "<idCtaCte><codCtaCte>" + *code + "</codCtaCte></idCtaCte>";
    return ref;
  }
  // Without codCtaCte, the four identification fields are read and searched for; a note's
  // identification also leaves `invoice` empty.
  const auto id = voucher_id(c.request, {"idCtaCte", "idFactura"}, p);
  if (!id) return std::nullopt;
  const auto index = c.data.find(*id);
  if (index && c.data.is_invoice(*index)) ref.invoice = index;
  write_id(ref.echo, "idFactura", *id);
  ref.echo = "<idCtaCte>" + ref.echo + "</idCtaCte>";
  return ref;
}

// The report to the agent by the current contract: the account travels as
// ctaAgente{cuitAgente, idCuenta}. Same verdicts as the first contract's.
HttpAnswer informar_v2(const Context& c) {
  // Validates the account reference and the agent account, then applies the same verdicts as
  // informar, with the agent accounts in place of the comitente ones.
  Problems p;
  const auto ref = account_ref(c, p);
  const auto agent = c.request.text({"ctaAgente", "cuitAgente"});
  const auto account = c.request.text({"ctaAgente", "idCuenta"});
  if (!agent) p.missing("ctaAgente", "cuitAgente");
  else if (!is_number(*agent, 11)) p.bad_value("cuitAgente", *agent, "long");
  if (!account) p.missing("ctaAgente", "idCuenta");
  else if (account->size() < 3 || account->size() > 20)
    p.bad_length("idCuenta", *account, 3, 20, "IdCuentaAgenteSimpleType");
  // With no readable reference the echo is empty, and the answer carries only resultado and the
  // lists.
  const std::string echo = ref ? ref->echo : std::string();
  if (p.any()) return problems_answer(c, p, "<resultado>R</resultado>" + echo);

  // ref is set here, because account_ref returns nullopt only after recording a problem, and any
  // problem has already returned.
  if (!ref->invoice) {
    std::string inner = "<resultado>O</resultado>" + echo;
    write_codes(inner, "arrayObservaciones",
                {{"1200", "La factura de crédito indicada no existe para la CUIT representada."}});
    return whole(c, inner);
  }
  const Voucher v = c.data.voucher(*ref->invoice);
  const Account acc = c.data.account(*ref->invoice);
  if (!v.represented_is_issuer) {
    p.errors.emplace_back("6001", "Sólo el emisor de la factura puede informarla al agente de depósito colectivo.");
  } else if (acc.state != "Aceptada") {
    p.errors.emplace_back("1108", "El estado actual no le permite realizar esta operación.");
  }
  const auto& known = c.data.agent_accounts();
  if (std::none_of(known.begin(), known.end(),
                   [&](const AgentAccount& k) { return k.agent_cuit == *agent && k.id == *account; })) {
    p.errors.emplace_back("6002", "Los datos de la cuenta en el agente no son válidos para la CUIT representada");
  }
  if (p.any()) return problems_answer(c, p, "<resultado>R</resultado>" + echo);
  return whole(c, "<resultado>A</resultado>" + echo);
}

// The filters of consultarCtasCtes and consultarComprobantes; an absent field places no
// restriction on the list.
struct ListFilter {
  std::optional<bool> issuer;
  std::optional<std::string> counterpart;
  std::optional<int> type;
  std::optional<std::string> voucher_state;
  std::optional<std::string> account_state;
  std::optional<DateRange> dates;
  // The current contract's additions.
  std::optional<int64_t> account_code;          // consultarComprobantes' codCtaCte
  std::optional<std::string> transfer_option;   // consultarCtasCtes' opcionTransferencia
  // It defaults to 1 when nroPagina is absent; the first contract never reads it.
  int page = 1;                                 // nroPagina

  // Everything that chooses the list's entries (not the page).
  std::string key() const {
    // Each field contributes its text or "-", followed by '|'. For example, role Emisor with no
    // other filter gives "E|-|-|-|-|-|-|-|".
    std::string k;
    auto add = [&](const auto& field, auto&& text) {
      k += field ? text() : std::string("-");
      k += '|';
    };
    add(issuer, [&] { return std::string(*issuer ? "E" : "R"); });
    add(counterpart, [&] { return *counterpart; });
    add(type, [&] { return std::to_string(*type); });
    add(voucher_state, [&] { return *voucher_state; });
    add(account_state, [&] { return *account_state; });
    // The date filter contributes its kind and both day numbers, e.g. "Emision,100,130".
    add(dates, [&] {
      return dates->kind + "," + std::to_string(dates->from.number) + "," + std::to_string(dates->to.number);
    });
    add(account_code, [&] { return std::to_string(*account_code); });
    add(transfer_option, [&] { return *transfer_option; });
    return k;
  }
};

// An xsd:short: an optional sign and digits within -32768..32767.
std::optional<int> parse_short(const std::string& s) {
  // A leading sign is skipped; at most five digits keeps the int from overflowing before the range
  // check. For example, "-32768" passes, while "40000", "-", "" and "123456" fail.
  size_t start = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  if (s.size() == start || s.size() - start > 5) return std::nullopt;
  int v = 0;
  for (size_t k = start; k < s.size(); ++k) {
    if (s[k] < '0' || s[k] > '9') return std::nullopt;
    v = v * 10 + (s[k] - '0');
  }
  if (s[0] == '-') v = -v;
  if (v < -32768 || v > 32767) return std::nullopt;
  return v;
}

std::optional<ListFilter> list_filter(const Context& c, bool vouchers, Problems& p) {
  ListFilter f;
  const auto role = c.request.text({"rolCUITRepresentada"});
  // The role is required and must be exactly Emisor or Receptor; it becomes the issuer flag.
  if (!role) p.missing(c.request.operation(), "rolCUITRepresentada");
  else if (*role != "Emisor" && *role != "Receptor") p.bad_enum("rolCUITRepresentada", *role, "Emisor, Receptor");
  else f.issuer = *role == "Emisor";
  // An optional counterparty CUIT of up to 11 digits, compared later as text.
  if (const auto cp = c.request.text({"CUITContraparte"})) {
    if (!is_number(*cp, 11)) p.bad_value("CUITContraparte", *cp, "long");
    else f.counterpart = *cp;
  }
  // The vouchers list reads codTipoCmp and estadoCmp; the accounts list reads estadoCtaCte.
  if (vouchers) {
    if (const auto t = number_field(c.request, {"codTipoCmp"}, "codTipoCmp", "short", 4, p)) f.type = static_cast<int>(*t);
    if (const auto s = c.request.text({"estadoCmp"})) {
      if (!one_of(*s, {"PendienteRecepcion", "Recepcionado", "Aceptado", "Rechazado", "InformadaAgDpto"}))
        p.bad_enum("estadoCmp", *s, kVoucherStates);
      else f.voucher_state = *s;
    }
  } else if (const auto s = c.request.text({"estadoCtaCte"})) {
    if (!one_of(*s, {"Modificable", "Aceptada", "Rechazada", "CanceladaTotal", "InformadaAgDpto"}))
      p.bad_enum("estadoCtaCte", *s, kAccountStates);
    else f.account_state = *s;
  }
  // Both lists take their date filter from the element fecha.
  f.dates = date_range(c.request, p);
  // The current contract adds codCtaCte and estadoCtaCte to the vouchers list, opcionTransferencia
  // to the accounts list, and nroPagina to both.
  if (c.contract() == Contract::v2) {
    if (vouchers) {
      if (const auto code = number_field(c.request, {"codCtaCte"}, "codCtaCte", "long", 18, p)) f.account_code = *code;
      if (const auto s = c.request.text({"estadoCtaCte"})) {
        if (!one_of(*s, {"Modificable", "Aceptada", "Rechazada", "CanceladaTotal", "InformadaAgDpto"}))
          p.bad_enum("estadoCtaCte", *s, kAccountStates);
        else f.account_state = *s;
      }
    } else if (const auto o = c.request.text({"opcionTransferencia"})) {
      if (!one_of(*o, {"SCA", "ADC"})) p.bad_enum("opcionTransferencia", *o, "SCA, ADC");
      else f.transfer_option = *o;
    }
    // A page that is not a short is a format problem; 0 or a negative number is error 12011. For
    // example, "abc" gives bad_value, while "0" gives 12011.
    if (const auto page = c.request.text({"nroPagina"})) {
      const auto n = parse_short(*page);
      if (!n) p.bad_value("nroPagina", *page, "short");
      else if (*n <= 0) p.errors.emplace_back("12011", "El número de página debe ser mayor a 0.");
      else f.page = *n;
    }
  }
  // Any problem drops the whole filter; the caller answers with the lists in p.
  if (p.any()) return std::nullopt;
  return f;
}

// The whole list in one answer (first contract), or the page the request
// asks for (current contract).
HttpAnswer list_answer(const Context& c, std::shared_ptr<const DataSet> data, const std::string& array,
                       const ListFilter& f, Emit emit) {
  // The first contract streams the whole list. The current one pages it under the key
  // "op|CUIT|filters", e.g. "consultarCtasCtes|<CUIT>|E|-|-|-|-|-|-|-|".
  if (c.contract() == Contract::v1) return streamed_list(c, data, array, std::move(emit));
  return paged_list(c, data, array, std::move(emit), f.page, c.op + "|" + data->represented().cuit + "|" + f.key());
}

// The role is compared with represented_is_issuer; the counterparty is the other party relative to
// the represented CUIT.
bool party_matches(const ListFilter& f, const Voucher& v) {
  if (f.issuer && *f.issuer != v.represented_is_issuer) return false;
  if (f.counterpart) {
    const Company& other = v.represented_is_issuer ? v.receiver : v.issuer;
    if (other.cuit != *f.counterpart) return false;
  }
  return true;
}

// Only invoices carry an account, so emit skips notes; the filter and contract are captured by
// value, and no Context is captured.
HttpAnswer ctas_ctes(const Context& c, std::shared_ptr<const DataSet> data) {
  Problems p;
  const auto filter = list_filter(c, false, p);
  if (!filter) return problems_answer(c, p);
  const Contract contract = c.contract();
  return list_answer(c, data, "arrayInfosCtaCte", *filter,
                     [f = *filter, contract](const DataSet& d, size_t i, std::string* out) {
                       if (!d.is_invoice(i)) return false;
                       const Voucher v = d.voucher(i);
                       if (!party_matches(f, v) || !in_range(v, f.dates)) return false;
                       const Account a = d.account(i);
                       if (f.account_state && a.state != *f.account_state) return false;
                       if (f.transfer_option && a.transfer_option != *f.transfer_option) return false;
                       if (out) write_account_info(*out, a, contract);
                       return true;
                     });
}

// Both invoices and notes match here; the account state is read from the account of
// v.invoice_index.
HttpAnswer comprobantes(const Context& c, std::shared_ptr<const DataSet> data) {
  Problems p;
  const auto filter = list_filter(c, true, p);
  if (!filter) return problems_answer(c, p);
  const Contract contract = c.contract();
  return list_answer(c, data, "arrayComprobantes", *filter,
                     [f = *filter, contract](const DataSet& d, size_t i, std::string* out) {
                       const Voucher v = d.voucher(i);
                       if (!party_matches(f, v) || !in_range(v, f.dates)) return false;
                       if (f.type && v.id.type != *f.type) return false;
                       if (f.voucher_state && v.state != *f.voucher_state) return false;
                       if (f.account_code && v.account_code != *f.account_code) return false;
                       if (f.account_state && d.account(v.invoice_index).state != *f.account_state) return false;
                       if (out) write_voucher(*out, d, v, contract);
                       return true;
                     });
}

// Finds the account by the same rules as account_ref, but without an echo; kNone marks that no
// invoice was found.
HttpAnswer cta_cte(const Context& c) {
  Problems p;
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t found = kNone;
  if (const auto code = c.request.text({"idCtaCte", "codCtaCte"})) {
    if (!is_number(*code, 12)) {
      p.bad_value("codCtaCte", *code, "long");
    } else {
      const int64_t k = std::stoll(*code) - 1500000;
      if (k >= 0 && c.data.is_invoice(static_cast<size_t>(k))) found = static_cast<size_t>(k);
    }
  } else if (const auto id = voucher_id(c.request, {"idCtaCte", "idFactura"}, p)) {
    const auto index = c.data.find(*id);
    if (index && c.data.is_invoice(*index)) found = *index;
  }
  // Malformed values answer with the error lists; a well-formed reference to no invoice answers
  // with the observation.
  if (p.any()) return problems_answer(c, p);
  if (found == kNone) return observation(c, "arrayObservaciones", "32767", kNoResults);

  const Voucher v = c.data.voucher(found);
  const Account a = c.data.account(found);
  std::string o = "<ctaCte>";
  el(o, "codCtaCte", a.code);
  write_account_state(o, a);
  {
    std::string inv;
    // write_voucher wraps the invoice in <comprobante>…</comprobante>; the substr below skips the
    // opening tag's 13 characters and keeps size - 27, dropping both tags.
    write_voucher(inv, c.data, v, c.contract());
    // The invoice is written like a voucher, under the name "factura".
    o += "<factura>" + inv.substr(std::string("<comprobante>").size(),
                                  inv.size() - std::string("<comprobante></comprobante>").size()) +
         "</factura>";
  }
  // Each associated note is written as a full comprobante element inside arrayNotasDCAsociadas.
  const auto notes = c.data.notes_of(found);
  if (!notes.empty()) {
    o += "<arrayNotasDCAsociadas>";
    for (size_t n : notes) write_voucher(o, c.data, c.data.voucher(n), c.contract());
    o += "</arrayNotasDCAsociadas>";
  }
  // A recorded account shows the lists its acceptance or cancellation sent. An account accepted
  // without a record shows one fixed form, plus one fixed retention when retention_cents is above
  // zero.
  if (a.recorded) {
    // What the acceptance and the total cancellation sent, as they sent it.
    if (!a.cancellation_forms.empty()) write_codes(o, "arrayFormasCancelacion", a.cancellation_forms);
    if (!a.retentions.empty()) {
      open(o, "arrayRetenciones");
      for (const LedgerRetention& r : a.retentions) {
        open(o, "retencion");
        el(o, "codTipo", r.code);
        el(o, "importe", r.amount);
        el(o, "porcentaje", r.percentage);
        if (!r.reason.empty()) el(o, "descMotivo", r.reason);
        close(o, "retencion");
      }
      close(o, "arrayRetenciones");
    }
    if (!a.adjustments.empty()) {
      open(o, "arrayAjustesOperacion");
      for (const auto& [code, amount] : a.adjustments) {
        open(o, "ajuste");
        el(o, "codigo", code);
        el(o, "importe", amount);
        close(o, "ajuste");
      }
      close(o, "arrayAjustesOperacion");
    }
  } else if (a.accepted_balance_cents) {
    o += "<arrayFormasCancelacion><codigoDescripcion><codigo>1</codigo><descripcion>Transferencia bancaria"
         "</descripcion></codigoDescripcion></arrayFormasCancelacion>";
    if (a.retention_cents > 0) {
      o += "<arrayRetenciones><retencion><codTipo>902</codTipo>";
      el(o, "importe", format_amount(a.retention_cents));
      o += "<porcentaje>2.00</porcentaje></retencion></arrayRetenciones>";
    }
  }
  // The optional amounts appear only when set, and importeTotalNotasDC appears only when the
  // account has notes.
  el(o, "importeInicial", format_amount(a.total_cents));
  if (!notes.empty()) el(o, "importeTotalNotasDC", format_amount(a.notes_total_cents));
  if (a.cancelled_cents) el(o, "importeCancelado", format_amount(*a.cancelled_cents));
  el(o, "importeTotalRetPesos", format_amount(a.retention_cents));
  if (a.embargo_cents) el(o, "importeEmbargoPesos", format_amount(*a.embargo_cents));
  if (a.accepted_balance_cents) el(o, "saldoAceptado", format_amount(*a.accepted_balance_cents));
  el(o, "saldo", format_amount(a.balance_cents));
  el(o, "codMoneda", a.currency);
  el(o, "cotizacionMonedaUlt", a.rate);
  o += "</ctaCte>";
  return whole(c, o);
}

// The first contract's list of invoices reported to the agent, filtered by an optional
// identification and the fecha range.
HttpAnswer facturas_informadas(const Context& c, std::shared_ptr<const DataSet> data) {
  Problems p;
  std::optional<VoucherId> id;
  // The idCtaCte filter is optional; a malformed one is reported with the other problems.
  if (c.request.has({"idCtaCte"})) id = voucher_id(c.request, {"idCtaCte", "idFactura"}, p);
  const auto dates = date_range(c.request, p);
  if (p.any()) return problems_answer(c, p);
  // Only invoices at indexes ending in 5 can appear; of indexes 0 to 29, these are 5, 15 and 25,
  // and each also needs an informed day within the range.
  return streamed_list(c, data, "arrayFacturasAgtDptoCltv", [id, dates](const DataSet& d, size_t i, std::string* o) {
    if (!d.is_invoice(i) || i % 10 != 5) return false;  // only the invoices reported to the agent
    const Voucher v = d.voucher(i);
    if (!v.informed_day || !in_range(v, dates)) return false;
    // All four parts of the identification must match; the CUIT is compared as text.
    if (id && (id->cuit_emisor != v.id.cuit_emisor || id->type != v.id.type || id->pos != v.id.pos ||
               id->number != v.id.number)) {
      return false;
    }
    // A counting call (a null string) stops here, after the match is decided and before anything
    // is written.
    if (!o) return true;
    std::string& out = *o;
    out += "<facturaInformada>";
    write_id(out, "idFactura", v.id);
    el(out, "fechaInfo", format_date(*v.informed_day));
    // The comitente account is chosen by the voucher's comitente number modulo the list's size,
    // and is skipped when there are no accounts.
    const auto& accounts = d.comitente_accounts();
    if (!accounts.empty()) {
      const ComitenteAccount& k = accounts[v.comitente % accounts.size()];
      out += "<ctaComitente>";
      el(out, "cuentaDepositante", k.account);
      el(out, "subcuentaComitente", k.subaccount);
      if (!k.name.empty()) el(out, "denominacion", k.name);
      out += "</ctaComitente>";
    }
    el(out, "recibida", v.agent_received ? "S" : "N");
    if (v.agent_received) {
      // The reception date is the day after the report, as in write_agent_report.
      el(out, "fechaRecep", format_date(Day{v.informed_day->number + 1}));
      el(out, "aceptada", v.agent_accepted ? "S" : "N");
    }
    out += "</facturaInformada>";
    return true;
  });
}

// The invoices reported to the agent by the current contract: filtered by
// idCtaCte (account code or identification) and filtroFecha; each one its
// identification and the agent's report.
HttpAnswer facturas_informadas_v2(const Context& c, std::shared_ptr<const DataSet> data) {
  // The current contract's list of invoices reported to the agent; its date filter comes from
  // filtroFecha instead of fecha.
  Problems p;
  std::optional<AccountRef> ref;
  if (c.request.has({"idCtaCte"})) ref = account_ref(c, p);
  const auto dates = date_range(c.request, p, "filtroFecha");
  if (p.any()) return problems_answer(c, p);
  // A reference that names no invoice answers with the observation at once, rather than scanning
  // the data set.
  if (ref && !ref->invoice) return observation(c, "arrayObservaciones", "32767", kNoResults);
  const std::optional<size_t> only = ref ? ref->invoice : std::nullopt;
  return streamed_list(c, data, "arrayFacturasAgtDptoCltv",
                       [only, dates](const DataSet& d, size_t i, std::string* out) {
                         if (!d.is_invoice(i) || i % 10 != 5) return false;
                         if (only && i != *only) return false;
                         const Voucher v = d.voucher(i);
                         // Without agent accounts no invoice matches, since write_agent_report
                         // needs at least one.
                         if (!v.informed_day || !in_range(v, dates) || d.agent_accounts().empty()) return false;
                         if (!out) return true;
                         open(*out, "facturaInformada");
                         write_id(*out, "idFactura", v.id);
                         write_agent_report(*out, d, v);
                         close(*out, "facturaInformada");
                         return true;
                       });
}

// ------------------------------------------- the state, its history, writes

constexpr const char* kStateRefused = "El estado actual no le permite realizar esta operación.";
// The texts used with the write errors: 1102 for an unknown account or voucher, 1103 for a note of
// another account, 1104 for a voucher that is no note, 1105 when the caller is not the buyer, 1106
// when it is not the issuer, and 1108 for a refusing state.
constexpr const char* kNoAccount = "La cuenta corriente indicada no existe para la CUIT representada.";
constexpr const char* kNoVoucher = "El comprobante indicado no existe para la CUIT representada.";
constexpr const char* kNotBuyer = "La CUIT representada no es el comprador de la factura de crédito.";
constexpr const char* kNotIssuer = "La CUIT representada no es el emisor de la factura de crédito.";
constexpr const char* kNoteNotOfAccount = "La nota indicada no está asociada a la cuenta corriente.";
constexpr const char* kNotANote = "El comprobante indicado no es una nota de débito o crédito.";

// The error lists in the schema's order (arrayErrores before
// arrayErroresFormato) with both contracts: the operations served with the
// state have no older answers to stay compatible with.
std::string problem_lists(const Problems& p) {
  // Unlike problems_answer, the order does not depend on the contract; an empty Problems gives an
  // empty string.
  std::string o;
  if (!p.errors.empty()) write_codes(o, "arrayErrores", p.errors);
  if (!p.format.empty()) write_codes(o, "arrayErroresFormato", p.format, "codigoDescripcionString");
  return o;
}

// The children of `parent` with this local name, in document order.
std::vector<pugi::xml_node> children(pugi::xml_node parent, std::string_view name) {
  // Only element nodes count, and names are compared through local_name, so the namespace prefix
  // does not matter.
  std::vector<pugi::xml_node> out;
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && local_name(c.name()) == name) out.push_back(c);
  }
  return out;
}

// Only the first matching child is read; its text is trimmed of spaces, tabs and line breaks.
std::optional<std::string> child_text(pugi::xml_node parent, std::string_view name) {
  const auto found = children(parent, name);
  if (found.empty()) return std::nullopt;
  std::string t = found[0].text().get();
  const size_t first = t.find_first_not_of(" \t\r\n");
  // A blank element gives an empty string, not nullopt, so the required checks pass and the value
  // checks see "".
  if (first == std::string::npos) return std::string();
  return t.substr(first, t.find_last_not_of(" \t\r\n") - first + 1);
}

// Counts the bytes that are not UTF-8 continuation bytes, e.g. "año" is 4 bytes and 3 characters.
size_t utf8_length(const std::string& s) {
  size_t n = 0;
  for (unsigned char ch : s) n += (ch & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// The value checks of the write requests, as the schema's validator reports
// them: a refused value is one cvc-* entry for the facet and one
// cvc-type.3.1.3 for the element.
struct ValueCheck {
  // Every check appends to the caller's Problems; the ValueCheck itself keeps nothing else.
  Problems& p;

  // Adds the facet's own entry and then the element entry, the same pair the Problems helpers
  // write.
  void facet(std::string_view element, const std::string& value, std::string code, std::string text) {
    p.format.emplace_back(std::move(code), std::move(text));
    p.format.emplace_back("cvc-type.3.1.3",
                          " El valor '" + value + "' del elemento '" + std::string(element) + "' no es válido.");
  }
  // ImporteSimpleType: decimal, at most 2 decimals and 15 digits in all,
  // within ±9999999999999.99.
  void amount(std::string_view element, const std::optional<std::string>& v) {
    if (!v) return;
    // Reads an optional sign, then whole digits, then an optional point and fraction digits,
    // counting each group.
    size_t k = (!v->empty() && ((*v)[0] == '-' || (*v)[0] == '+')) ? 1 : 0;
    size_t whole = 0, fraction = 0;
    while (k < v->size() && std::isdigit(static_cast<unsigned char>((*v)[k]))) ++k, ++whole;
    if (k < v->size() && (*v)[k] == '.') {
      ++k;
      while (k < v->size() && std::isdigit(static_cast<unsigned char>((*v)[k]))) ++k, ++fraction;
    }
    // Anything left over, or no digit at all, is a plain decimal error, e.g. "1,5", "." or "-".
    if (k != v->size() || whole + fraction == 0) return p.bad_value(element, *v, "decimal");
    // The fraction check comes first and returns, so a value fails only one facet, e.g. "1.234"
    // reports 3 fraction digits.
    if (fraction > 2) {
      return facet(element, *v, "cvc-fractionDigits-valid",
                   " El valor '" + *v + "' tiene " + std::to_string(fraction) +
                       " dígitos de fracción, pero el número de dígitos de fracción se ha limitado a 2.");
    }
    // More than 13 whole digits exceeds the bound; e.g. "12345678901234" reports maxInclusive, and
    // the same with a leading "-" reports minInclusive.
    if (whole > 13) {
      const bool negative = (*v)[0] == '-';
      facet(element, *v, negative ? "cvc-minInclusive-valid" : "cvc-maxInclusive-valid",
            " El valor '" + *v + "' no es de faceta válida con respecto a " +
                (negative ? "minInclusive '-9999999999999.99'" : "maxInclusive '9999999999999.99'") +
                " para el tipo 'ImporteSimpleType'.");
    }
  }
  void decimal(std::string_view element, const std::optional<std::string>& v) {
    // Any decimal accepted by parse_decimal passes, with no limit on digits.
    if (v && !parse_decimal(*v)) p.bad_value(element, *v, "decimal");
  }
  // PorcentajeSimpleType: a decimal from 0 to 100.
  void percentage(std::string_view element, const std::optional<std::string>& v) {
    if (!v) return;
    const auto d = parse_decimal(*v);
    if (!d) return p.bad_value(element, *v, "decimal");
    // After the decimal parses, values below 0 or above 100 fail, e.g. "100.5" reports
    // maxInclusive '100.00'.
    if (*d < 0 || *d > 100) {
      facet(element, *v, *d < 0 ? "cvc-minInclusive-valid" : "cvc-maxInclusive-valid",
            " El valor '" + *v + "' no es de faceta válida con respecto a " +
                (*d < 0 ? "minInclusive '0.0'" : "maxInclusive '100.00'") + " para el tipo 'PorcentajeSimpleType'.");
    }
  }
  void text250(std::string_view element, const std::optional<std::string>& v) {
    if (!v) return;
    // The length is counted in characters, not bytes, and must be 3 to 250.
    const size_t n = utf8_length(*v);
    if (n < 3 || n > 250) {
      const bool short_value = n < 3;
      facet(element, *v, short_value ? "cvc-minLength-valid" : "cvc-maxLength-valid",
            " El valor '" + *v + "' con la longitud = '" + std::to_string(n) +
                "' no es de faceta válida con respecto a " + (short_value ? "minLength '3'" : "maxLength '250'") +
                " para el tipo 'Texto250SimpleType'.");
    }
  }
  void cbu(std::string_view element, const std::optional<std::string>& v) {
    // The CBU must have exactly 22 characters; its digits are not checked here.
    if (v && utf8_length(*v) != 22) {
      facet(element, *v, "cvc-length-valid",
            " El valor '" + *v + "' con la longitud = '" + std::to_string(utf8_length(*v)) +
                "' no es de faceta válida con respecto a la longitud '22' para el tipo 'CBUSimpleType'.");
    }
  }
  void short_number(std::string_view element, const std::optional<std::string>& v) {
    // Anything that parse_short refuses, such as "40000" or "x", is a short-type error.
    if (v && !parse_short(*v)) p.bad_value(element, *v, "short");
  }
  void one_of_values(std::string_view element, const std::optional<std::string>& v,
                     std::initializer_list<const char*> allowed, std::string_view listed) {
    if (v && !one_of(*v, allowed)) p.bad_enum(element, *v, listed);
  }
  void required(std::string_view parent, std::string_view element, const std::optional<std::string>& v) {
    // Absence is reported against the given parent; a present but empty value passes.
    if (!v) p.missing(parent, element);
  }

  // Accepts a sign, digits and an optional point with fraction digits, with at least one digit;
  // only a string that passes this is handed to strtod.
  static std::optional<double> parse_decimal(const std::string& s) {
    size_t k = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    size_t digits = 0;
    const size_t start = k;
    while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k, ++digits;
    if (k < s.size() && s[k] == '.') {
      ++k;
      while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k, ++digits;
    }
    if (k != s.size() || digits == 0 || k == start) return std::nullopt;
    return std::strtod(s.c_str(), nullptr);
  }
};

// An IdComprobanteType element's values, checked; nullopt when absent or
// refused (the problems are in p).
std::optional<VoucherId> id_of(pugi::xml_node node, std::string_view name, Problems& p) {
  // An absent identification element is reported with an empty parent name.
  if (!node) {
    p.missing("", name);
    return std::nullopt;
  }
  VoucherId id;
  bool ok = true;
  struct Field {
    const char* name;
    const char* type;
    size_t digits;
  };
  static const Field kFields[] = {{"CUITEmisor", "long", 11}, {"codTipoCmp", "short", 4}, {"ptoVta", "int", 5}, {"nroCmp", "long", 8}};
  int64_t values[4] = {};
  // The same four fields and digit limits as voucher_id, read from a parsed node, and again all
  // four are checked.
  for (size_t k = 0; k < 4; ++k) {
    const auto t = child_text(node, kFields[k].name);
    if (!t) {
      p.missing(name, kFields[k].name);
      ok = false;
    } else if (!is_number(*t, kFields[k].digits)) {
      p.bad_value(kFields[k].name, *t, kFields[k].type);
      ok = false;
    } else {
      values[k] = std::stoll(*t);
    }
  }
  if (!ok) return std::nullopt;
  // The CUIT is read again as text, so leading zeros are kept as sent.
  id.cuit_emisor = *child_text(node, "CUITEmisor");
  id.type = static_cast<int>(values[1]);
  id.pos = static_cast<int>(values[2]);
  id.number = values[3];
  return id;
}

// The first child of the operation element with this local name, or a null node when there is
// none.
pugi::xml_node op_child(const Context& c, std::string_view name) {
  const auto found = children(c.request.operation_element(), name);
  return found.empty() ? pugi::xml_node() : found[0];
}

// The echoed identification, e.g. idComprobante with its four fields.
std::string id_echo(std::string_view name, const VoucherId& id) {
  std::string o;
  write_id(o, name, id);
  return o;
}

// The motives of a rejection (arrayMotivosRechazo), checked.
std::vector<LedgerReason> reasons_of(const Context& c, Problems& p) {
  // The array is required, and each motive needs a code that parses as a short plus a description
  // and a justification of 3 to 250 characters.
  std::vector<LedgerReason> out;
  ValueCheck check{p};
  const pugi::xml_node array = op_child(c, "arrayMotivosRechazo");
  if (!array) {
    p.missing(c.request.operation(), "arrayMotivosRechazo");
    return out;
  }
  for (pugi::xml_node m : children(array, "motivoRechazo")) {
    const auto code = child_text(m, "codMotivo");
    const auto desc = child_text(m, "descMotivo");
    const auto why = child_text(m, "justificacion");
    check.required("motivoRechazo", "codMotivo", code);
    check.required("motivoRechazo", "descMotivo", desc);
    check.required("motivoRechazo", "justificacion", why);
    check.short_number("codMotivo", code);
    check.text250("descMotivo", desc);
    check.text250("justificacion", why);
    // Only motives with all three values and a valid code are kept; the others only add problems,
    // which refuse the request.
    if (code && desc && why && parse_short(*code)) out.push_back({*parse_short(*code), *desc, *why});
  }
  // An array without any motivoRechazo child is reported as incomplete.
  if (children(array, "motivoRechazo").empty()) p.missing("arrayMotivosRechazo", "motivoRechazo");
  return out;
}

// The payment forms (arrayFormasCancelacion), checked.
std::vector<std::pair<std::string, std::string>> forms_of(pugi::xml_node array, Problems& p) {
  // An absent array gives an empty list with no problem; the callers decide whether the array is
  // required.
  std::vector<std::pair<std::string, std::string>> out;
  if (!array) return out;
  ValueCheck check{p};
  for (pugi::xml_node f : children(array, "codigoDescripcion")) {
    const auto code = child_text(f, "codigo");
    const auto text = child_text(f, "descripcion");
    check.required("codigoDescripcion", "codigo", code);
    check.required("codigoDescripcion", "descripcion", text);
    check.short_number("codigo", code);
    if (code && text) out.emplace_back(*code, *text);
  }
  // A present array with no usable entry is reported only while no format problem has been
  // recorded, including problems from earlier checks of the request.
  if (out.empty() && p.format.empty()) p.missing("arrayFormasCancelacion", "codigoDescripcion");
  return out;
}

// The instant of a write: the request's own time.
LedgerEntry entry(const Context& c, std::string state) { return LedgerEntry{std::move(state), c.now_ms}; }

// Returns the ledger's changes for this CUIT and index, or a fresh set. The writes here append to
// the result and store it back, always while holding the ledger's write lock.
VoucherChanges voucher_changes(const Context& c, size_t index) {
  return c.ledger.voucher(c.data.represented().cuit, index).value_or(VoucherChanges{});
}
AccountChanges account_changes(const Context& c, size_t index) {
  return c.ledger.account(c.data.represented().cuit, index).value_or(AccountChanges{});
}

// The answer of a write: resultado, the idCtaCte as the request gave it,
// then the lists.
HttpAnswer operation_answer(const Context& c, const std::string& echo, const Problems& p) {
  // resultado comes before the echo and the lists; any problem in p makes it R.
  return whole(c, std::string("<resultado>") + (p.any() ? "R" : "A") + "</resultado>" + echo + problem_lists(p));
}

// aceptarFECred: the buyer accepts the account of a received invoice that
// is Modificable (the invoice Recepcionado). The account becomes Aceptada,
// the invoice Aceptado (tipoAcep Expresa); each confirmed note becomes
// Aceptado (acepta S) or Rechazado (acepta N). The figures and lists sent
// are what the account detail shows afterwards.
HttpAnswer aceptar(const Context& c) {
  Problems p;
  ValueCheck check{p};
  const auto ref = account_ref(c, p);
  // An empty echo when the account reference could not be read at all.
  const std::string echo = ref ? ref->echo : std::string();
  struct Confirmation {
    bool accepts;
    VoucherId id;
  };
  std::vector<Confirmation> notes;
  if (const pugi::xml_node array = op_child(c, "arrayConfirmarNotasDC")) {
    for (pugi::xml_node n : children(array, "confirmarNota")) {
      const auto accepts = child_text(n, "acepta");
      check.required("confirmarNota", "acepta", accepts);
      check.one_of_values("acepta", accepts, {"S", "N"}, "S, N");
      // The first idNota child is checked; a null node makes id_of report idNota as missing.
      const auto id = id_of(children(n, "idNota").empty() ? pugi::xml_node() : children(n, "idNota")[0], "idNota", p);
      // A confirmation is kept only when both its flag and its identification are readable.
      if (accepts && id) notes.push_back({*accepts == "S", *id});
    }
  }
  // Here the array of payment forms is optional, unlike in cancelacion_total.
  const auto forms = forms_of(op_child(c, "arrayFormasCancelacion"), p);
  std::vector<LedgerRetention> retentions;
  if (const pugi::xml_node array = op_child(c, "arrayRetenciones")) {
    for (pugi::xml_node r : children(array, "retencion")) {
      LedgerRetention ret;
      const auto code = child_text(r, "codTipo");
      const auto amount = child_text(r, "importe");
      const auto pct = child_text(r, "porcentaje");
      const auto why = child_text(r, "descMotivo");
      check.required("retencion", "codTipo", code);
      check.required("retencion", "importe", amount);
      check.required("retencion", "porcentaje", pct);
      check.short_number("codTipo", code);
      check.amount("importe", amount);
      check.percentage("porcentaje", pct);
      check.text250("descMotivo", why);
      // Entries with missing values are kept as empty strings, but those same values raise
      // required problems, so only complete entries are ever stored.
      retentions.push_back({code.value_or(""), amount.value_or(""), pct.value_or(""), why.value_or("")});
    }
  }
  std::vector<std::pair<std::string, std::string>> adjustments;
  if (const pugi::xml_node array = op_child(c, "arrayAjustesOperacion")) {
    for (pugi::xml_node a : children(array, "ajuste")) {
      const auto code = child_text(a, "codigo");
      const auto amount = child_text(a, "importe");
      check.required("ajuste", "codigo", code);
      check.required("ajuste", "importe", amount);
      check.short_number("codigo", code);
      check.amount("importe", amount);
      adjustments.emplace_back(code.value_or(""), amount.value_or(""));
    }
  }
  // tipoCancelacion, informaCBU and CBUComprador are only checked; none of them is stored.
  const auto kind = c.request.text({"tipoCancelacion"});
  check.one_of_values("tipoCancelacion", kind, {"PAR", "TOT"}, "PAR, TOT");
  const auto cancelled = c.request.text({"importeCancelado"});
  const auto retained = c.request.text({"importeTotalRetPesos"});
  const auto embargo = c.request.text({"importeEmbargoPesos"});
  const auto accepted = c.request.text({"saldoAceptado"});
  const auto currency = c.request.text({"codMoneda"});
  const auto rate = c.request.text({"cotizacionMonedaUlt"});
  check.amount("importeCancelado", cancelled);
  check.amount("importeTotalRetPesos", retained);
  check.amount("importeEmbargoPesos", embargo);
  check.required(c.request.operation(), "saldoAceptado", accepted);
  check.amount("saldoAceptado", accepted);
  check.required(c.request.operation(), "codMoneda", currency);
  check.required(c.request.operation(), "cotizacionMonedaUlt", rate);
  check.decimal("cotizacionMonedaUlt", rate);
  if (c.contract() == Contract::v2) {
    check.one_of_values("informaCBU", c.request.text({"informaCBU"}), {"S", "N"}, "S, N");
    check.cbu("CBUComprador", c.request.text({"CBUComprador"}));
  }
  // Format problems are answered before the lock and before any lookup; !ref alone never reaches
  // this return without a problem.
  if (p.any() || !ref) return operation_answer(c, echo, p);

  // The lock is kept for the rest of the function, so the state checks and the stores below all
  // happen under it.
  auto lock = c.ledger.write_lock();
  if (!ref->invoice) {
    p.errors.emplace_back("1102", kNoAccount);
    return operation_answer(c, echo, p);
  }
  const size_t inv = *ref->invoice;
  const Voucher v = c.data.voucher(inv);
  const Account a = c.data.account(inv);
  // Not being the buyer takes precedence; otherwise both the account must be Modificable and the
  // invoice Recepcionado.
  if (v.represented_is_issuer) p.errors.emplace_back("1105", kNotBuyer);
  else if (a.state != "Modificable" || v.state != "Recepcionado") p.errors.emplace_back("1108", kStateRefused);
  std::vector<std::pair<size_t, bool>> decided;
  const auto own = c.data.notes_of(inv);
  // Each confirmed note must be one of this invoice's notes and be Recepcionado; every failing
  // note adds its own error.
  for (const Confirmation& n : notes) {
    const auto index = c.data.find(n.id);
    if (!index || std::find(own.begin(), own.end(), *index) == own.end()) {
      p.errors.emplace_back("1103", kNoteNotOfAccount);
    } else if (c.data.voucher(*index).state != "Recepcionado") {
      p.errors.emplace_back("1108", kStateRefused);
    } else {
      decided.emplace_back(*index, n.accepts);
    }
  }
  // Nothing is stored unless every check passed, so a refused request leaves no partial change.
  if (p.any()) return operation_answer(c, echo, p);

  const std::string& cuit = c.data.represented().cuit;
  // The notes are stored first, then the invoice, then the account; every history entry carries
  // the request's own now_ms.
  for (const auto& [index, accepts] : decided) {
    VoucherChanges n = voucher_changes(c, index);
    n.history.push_back(entry(c, accepts ? "Aceptado" : "Rechazado"));
    n.expressly_accepted = accepts;
    c.ledger.store(cuit, index, std::move(n));
  }
  VoucherChanges vc = voucher_changes(c, inv);
  vc.history.push_back(entry(c, "Aceptado"));
  vc.expressly_accepted = true;
  c.ledger.store(cuit, inv, std::move(vc));
  AccountChanges ac = account_changes(c, inv);
  ac.history.push_back(entry(c, "Aceptada"));
  // accepted is set here, since saldoAceptado is required; the other figures are stored as sent,
  // absent ones included.
  ac.accepted_balance = *accepted;
  ac.cancelled = cancelled;
  ac.retentions_total = retained;
  ac.embargo = embargo;
  ac.cancellation_forms = forms;
  ac.retentions = retentions;
  ac.adjustments = adjustments;
  c.ledger.store_account(cuit, inv, std::move(ac));
  return operation_answer(c, echo, p);
}

// rechazarFECred: the buyer rejects the account of a received invoice that
// is Modificable: the account becomes Rechazada, the invoice Rechazado with
// the motives sent.
HttpAnswer rechazar(const Context& c) {
  Problems p;
  const auto ref = account_ref(c, p);
  const std::string echo = ref ? ref->echo : std::string();
  // The motives are read before the lock and stored only once every check has passed.
  auto reasons = reasons_of(c, p);
  if (p.any() || !ref) return operation_answer(c, echo, p);

  auto lock = c.ledger.write_lock();
  if (!ref->invoice) {
    p.errors.emplace_back("1102", kNoAccount);
    return operation_answer(c, echo, p);
  }
  const size_t inv = *ref->invoice;
  const Voucher v = c.data.voucher(inv);
  // Not being the buyer takes precedence over the state check, which needs the account Modificable
  // and the invoice Recepcionado.
  if (v.represented_is_issuer) p.errors.emplace_back("1105", kNotBuyer);
  else if (c.data.account(inv).state != "Modificable" || v.state != "Recepcionado")
    p.errors.emplace_back("1108", kStateRefused);
  if (p.any()) return operation_answer(c, echo, p);
  // Both the invoice's change and the account's change are stored under the represented CUIT.
  VoucherChanges vc = voucher_changes(c, inv);
  vc.history.push_back(entry(c, "Rechazado"));
  vc.reasons = std::move(reasons);
  c.ledger.store(c.data.represented().cuit, inv, std::move(vc));
  AccountChanges ac = account_changes(c, inv);
  ac.history.push_back(entry(c, "Rechazada"));
  c.ledger.store_account(c.data.represented().cuit, inv, std::move(ac));
  return operation_answer(c, echo, p);
}

// rechazarNotaDC: the buyer rejects a received debit or credit note that is
// Recepcionado while its account is Modificable: the note becomes Rechazado
// and leaves the account's balance.
HttpAnswer rechazar_nota(const Context& c) {
  Problems p;
  const auto id = id_of(op_child(c, "idComprobante"), "idComprobante", p);
  auto reasons = reasons_of(c, p);
  // This answer puts the echo before resultado, unlike operation_answer.
  const std::string echo = id ? id_echo("idComprobante", *id) : std::string();
  // p is read when the lambda is called, so each return reflects every problem recorded by then.
  auto answer = [&] {
    return whole(c, echo + "<resultado>" + (p.any() ? "R" : "A") + "</resultado>" + problem_lists(p));
  };
  if (p.any()) return answer();

  auto lock = c.ledger.write_lock();
  // Any voucher can be found here; the checks below refuse anything that is not a note.
  const auto index = c.data.find(*id);
  if (!index) {
    p.errors.emplace_back("1102", kNoVoucher);
    return answer();
  }
  const Voucher note = c.data.voucher(*index);
  // The order of precedence is: not a note, then not the buyer, then the note's or its account's
  // state.
  if (!note.is_note) p.errors.emplace_back("1104", kNotANote);
  else if (note.represented_is_issuer) p.errors.emplace_back("1105", kNotBuyer);
  else if (note.state != "Recepcionado" || c.data.account(note.invoice_index).state != "Modificable")
    p.errors.emplace_back("1108", kStateRefused);
  if (p.any()) return answer();
  // Only the note's change is stored; the account gets no history entry.
  VoucherChanges vc = voucher_changes(c, *index);
  vc.history.push_back(entry(c, "Rechazado"));
  vc.reasons = std::move(reasons);
  c.ledger.store(c.data.represented().cuit, *index, std::move(vc));
  return answer();
}

// informarCancelacionTotalFECred: the buyer reports it has paid an
// accepted account: the account becomes CanceladaTotal (balance 0), with
// the payment forms and the amount sent.
HttpAnswer cancelacion_total(const Context& c) {
  Problems p;
  ValueCheck check{p};
  const auto ref = account_ref(c, p);
  const std::string echo = ref ? ref->echo : std::string();
  const pugi::xml_node array = op_child(c, "arrayFormasCancelacion");
  // Here the array is required; forms_of then adds a problem for its entries only when no other
  // format problem exists.
  if (!array) p.missing(c.request.operation(), "arrayFormasCancelacion");
  const auto forms = forms_of(array, p);
  const auto amount = c.request.text({"importeCancelacion"});
  check.required(c.request.operation(), "importeCancelacion", amount);
  check.amount("importeCancelacion", amount);
  if (p.any() || !ref) return operation_answer(c, echo, p);

  auto lock = c.ledger.write_lock();
  if (!ref->invoice) {
    p.errors.emplace_back("1102", kNoAccount);
    return operation_answer(c, echo, p);
  }
  const size_t inv = *ref->invoice;
  if (c.data.voucher(inv).represented_is_issuer) p.errors.emplace_back("1105", kNotBuyer);
  else if (c.data.account(inv).state != "Aceptada") p.errors.emplace_back("1108", kStateRefused);
  if (p.any()) return operation_answer(c, echo, p);
  AccountChanges ac = account_changes(c, inv);
  ac.history.push_back(entry(c, "CanceladaTotal"));
  // The amount is stored as the text sent, and the earlier forms are replaced by this request's
  // forms.
  ac.cancelled = *amount;
  ac.cancellation_forms = forms;
  c.ledger.store_account(c.data.represented().cuit, inv, std::move(ac));
  return operation_answer(c, echo, p);
}

// modificarOpcionTransferencia (current contract): the issuer changes the
// invoice's transfer option while its account is Modificable or Aceptada
// (not yet reported to the agent, rejected or cancelled). The state does
// not change, so the history gets no entry.
HttpAnswer opcion_transferencia(const Context& c) {
  Problems p;
  ValueCheck check{p};
  const auto ref = account_ref(c, p);
  const std::string echo = ref ? ref->echo : std::string();
  const auto option = c.request.text({"opcionTransferencia"});
  check.required(c.request.operation(), "opcionTransferencia", option);
  check.one_of_values("opcionTransferencia", option, {"SCA", "ADC"}, "SCA, ADC");
  if (p.any() || !ref) return operation_answer(c, echo, p);

  auto lock = c.ledger.write_lock();
  if (!ref->invoice) {
    p.errors.emplace_back("1102", kNoAccount);
    return operation_answer(c, echo, p);
  }
  const size_t inv = *ref->invoice;
  const std::string state = c.data.account(inv).state;
  // Only the issuer may change the option (1106); after that, the account must be Modificable or
  // Aceptada.
  if (!c.data.voucher(inv).represented_is_issuer) p.errors.emplace_back("1106", kNotIssuer);
  else if (state != "Modificable" && state != "Aceptada") p.errors.emplace_back("1108", kStateRefused);
  if (p.any()) return operation_answer(c, echo, p);
  // The option is stored on both the voucher's and the account's changes, so voucher and account
  // answers show the same value.
  VoucherChanges vc = voucher_changes(c, inv);
  vc.transfer_option = *option;
  c.ledger.store(c.data.represented().cuit, inv, std::move(vc));
  AccountChanges ac = account_changes(c, inv);
  ac.transfer_option = *option;
  c.ledger.store_account(c.data.represented().cuit, inv, std::move(ac));
  return operation_answer(c, echo, p);
}

// Writes each history entry in the order the vector holds them, with the day and second formatted
// together.
void write_history(std::string& o, const std::vector<HistoryEntry>& history) {
  open(o, "arrayHistorialEstados");
  for (const HistoryEntry& e : history) {
    open(o, "estadoHistorico");
    el(o, "estado", e.state);
    el(o, "fechaHoraEstado", format_day_time(e.day, e.second));
    close(o, "estadoHistorico");
  }
  close(o, "arrayHistorialEstados");
}

// consultarHistorialEstadosCtaCte: every state of an account, oldest first.
HttpAnswer historial_cta_cte(const Context& c) {
  Problems p;
  const auto ref = account_ref(c, p);
  const std::string echo = ref ? ref->echo : std::string();
  // ref is set whenever p is empty, because account_ref records a problem whenever it returns
  // nullopt.
  if (!p.any() && !ref->invoice) p.errors.emplace_back("1102", kNoAccount);
  // The history answers have no resultado element, only the echo and the lists.
  if (p.any()) return whole(c, echo + problem_lists(p));
  std::string o = echo;
  write_history(o, c.data.account_history(*ref->invoice));
  return whole(c, o);
}

// consultarHistorialEstadosComprobante: every state of a voucher (an
// invoice or a note), oldest first.
HttpAnswer historial_comprobante(const Context& c) {
  Problems p;
  const auto id = id_of(op_child(c, "idComprobante"), "idComprobante", p);
  const std::string echo = id ? id_echo("idComprobante", *id) : std::string();
  // With a readable identification, any voucher, invoice or note, can be looked up.
  const auto index = id ? c.data.find(*id) : std::nullopt;
  if (!p.any() && !index) p.errors.emplace_back("1102", kNoVoucher);
  if (p.any()) return whole(c, echo + problem_lists(p));
  std::string o = echo;
  write_history(o, c.data.voucher_history(*index));
  return whole(c, o);
}

// obtenerRemitos: the delivery notes of an invoice. Invoices at positions
// 0 and 1 of a block have two, those at position 9 one, the others none (an
// answer without a list); notes have none.
HttpAnswer remitos(const Context& c) {
  Problems p;
  const auto id = id_of(op_child(c, "idComprobante"), "idComprobante", p);
  const auto index = id ? c.data.find(*id) : std::nullopt;
  if (!p.any() && !index) p.errors.emplace_back("1102", kNoVoucher);
  if (p.any()) return whole(c, problem_lists(p));
  // index is set here; the value_or only avoids dereferencing an empty optional.
  const size_t i = index.value_or(0);
  const Voucher v = c.data.voucher(i);
  const size_t position = i % 10;
  // The count depends on the index's last digit, e.g. index 10 has two delivery notes, 19 has one,
  // 12 has none, and any note has none.
  const int count = v.is_note ? 0 : position == 0 || position == 1 ? 2 : position == 9 ? 1 : 0;
  if (count == 0) return whole(c, "");
  std::string o = "<arrayIdsRemitos>";
  for (int k = 0; k < count; ++k) {
    VoucherId r;
    r.cuit_emisor = v.id.cuit_emisor;
    r.type = 91;
    r.pos = v.id.pos;
    // The delivery notes are numbered from the index, e.g. index 10 gives numbers 21 and 22, with
    // the invoice's CUIT and point of sale.
    r.number = static_cast<int64_t>(i) * 2 + k + 1;
    write_id(o, "idsComprobantes", r);
  }
  o += "</arrayIdsRemitos>";
  return whole(c, o);
}

// consultarObligadoRecepcion: whether the consulted CUIT must receive
// credit invoices (the rule of consultarMontoObligadoRecepcion), and since
// when.
HttpAnswer obligado(const Context& c) {
  // The same digit-sum rule as monto, e.g. "11111111111" gives S with the fixed starting date, and
  // "30000000000" gives N.
  Problems p;
  const auto cuit = c.request.text({"cuitConsultada"});
  if (!cuit) p.missing(c.request.operation(), "cuitConsultada");
  else if (!is_number(*cuit, 11)) p.bad_value("cuitConsultada", *cuit, "long");
  if (p.any()) return whole(c, problem_lists(p));
  int sum = 0;
  for (char ch : *cuit) sum += ch - '0';
  std::string inner;
  if (sum % 3 != 0) {
    el(inner, "respuesta", "S");
    el(inner, "desde", "2019-01-01");
  } else {
    el(inner, "respuesta", "N");
  }
  return whole(c, inner);
}

// dummy: the state of the service's three layers; no ticket needed.
HttpAnswer dummy(int64_t now_ms, Contract contract) {
  // A fixed answer built without a Context, so it needs neither a ticket nor a data set.
  HttpAnswer a;
  a.body = head("dummy", now_ms, contract) +
           "<dummyReturn><appserver>OK</appserver><authserver>OK</authserver><dbserver>OK</dbserver></dummyReturn>" +
           tail("dummy");
  return a;
}

// The pages of the lists are counted again after a write: where a page
// starts may have moved.
HttpAnswer forget_pages(const Context& c, HttpAnswer answer) {
  // The pages are cleared after every write answer, accepted or refused.
  c.cursors->clear();
  return answer;
}

// These four writes echo idCtaCte after resultado; rechazarNotaDC is left out because its echo
// comes first.
bool is_write(const std::string& op) {
  return op == "aceptarFECred" || op == "rechazarFECred" || op == "informarCancelacionTotalFECred" ||
         op == "modificarOpcionTransferencia";
}

// ret names the return element; kind selects the branch in handle's switch, and kinds from 12 up
// are answered with the schema's list order.
struct Operation {
  const char* ret;
  int kind;
};

// consultarCuentasEnAgtDptoCltv and modificarOpcionTransferencia exist only in the current
// contract's table, and consultarCuentasComitente only in the first contract's table.
const std::map<std::string, Operation>& operations(Contract contract) {
  static const std::map<std::string, Operation> kCurrent = {
      {"consultarMontoObligadoRecepcion", {"consultarMontoObligadoRecepcionReturn", 0}},
      {"consultarTiposFormasCancelacion", {"codigoDescripcionReturn", 1}},
      {"consultarTiposMotivosRechazo", {"codigoDescripcionReturn", 2}},
      {"consultarTiposAjustesOperacion", {"codigoDescripcionReturn", 3}},
      {"consultarTiposRetenciones", {"consultarTiposRetencionesReturn", 4}},
      {"consultarCuentasEnAgtDptoCltv", {"consultarCuentasEnAgtDptoCltvReturn", 11}},
      {"informarFacturaAgtDptoCltv", {"operacionFECredReturn", 6}},
      {"consultarCtasCtes", {"consultarCtasCtesReturn", 7}},
      {"consultarComprobantes", {"consultarCmpReturn", 8}},
      {"consultarCtaCte", {"consultarCtaCteReturn", 9}},
      {"consultarFacturasAgtDptoCltv", {"consultarFacturasAgtDptoCltvReturn", 10}},
      {"consultarObligadoRecepcion", {"consultarObligadoRecepcionReturn", 12}},
      {"obtenerRemitos", {"obtenerRemitosReturn", 13}},
      {"consultarHistorialEstadosComprobante", {"consultarHistorialEstadosComprobanteReturn", 14}},
      {"consultarHistorialEstadosCtaCte", {"consultarHistorialEstadosCtaCteReturn", 15}},
      {"aceptarFECred", {"operacionFECredReturn", 16}},
      {"rechazarFECred", {"operacionFECredReturn", 17}},
      {"rechazarNotaDC", {"rechazarNotaDCReturn", 18}},
      {"informarCancelacionTotalFECred", {"operacionFECredReturn", 19}},
      {"modificarOpcionTransferencia", {"operacionFECredReturn", 20}},
  };
  if (contract == Contract::v2) return kCurrent;
  static const std::map<std::string, Operation> kOps = {
      {"consultarMontoObligadoRecepcion", {"consultarMontoObligadoRecepcionReturn", 0}},
      {"consultarTiposFormasCancelacion", {"codigoDescripcionReturn", 1}},
      {"consultarTiposMotivosRechazo", {"codigoDescripcionReturn", 2}},
      {"consultarTiposAjustesOperacion", {"codigoDescripcionReturn", 3}},
      {"consultarTiposRetenciones", {"consultarTiposRetencionesReturn", 4}},
      {"consultarCuentasComitente", {"consultarCuentasComitenteReturn", 5}},
      {"informarFacturaAgtDptoCltv", {"operacionFECredReturn", 6}},
      {"consultarCtasCtes", {"consultarCtasCtesReturn", 7}},
      {"consultarComprobantes", {"consultarCmpReturn", 8}},
      {"consultarCtaCte", {"consultarCtaCteReturn", 9}},
      {"consultarFacturasAgtDptoCltv", {"consultarFacturasAgtDptoCltvReturn", 10}},
      {"consultarObligadoRecepcion", {"consultarObligadoRecepcionReturn", 12}},
      {"obtenerRemitos", {"obtenerRemitosReturn", 13}},
      {"consultarHistorialEstadosComprobante", {"consultarHistorialEstadosComprobanteReturn", 14}},
      {"consultarHistorialEstadosCtaCte", {"consultarHistorialEstadosCtaCteReturn", 15}},
      {"aceptarFECred", {"operacionFECredReturn", 16}},
      {"rechazarFECred", {"operacionFECredReturn", 17}},
      {"rechazarNotaDC", {"rechazarNotaDCReturn", 18}},
      {"informarCancelacionTotalFECred", {"operacionFECredReturn", 19}},
  };
  return kOps;
}

// A request of the first contract that the current one no longer knows:
// the operation it removed, or a report to the agent that names the account
// by the first contract's elements.
bool first_contract_only(const SoapRequest& r, const std::string& op) {
  // A report naming cuentaDepositante, subcuentaComitente or ctaComitente uses the first
  // contract's elements.
  if (op == "consultarCuentasComitente") return true;
  return op == "informarFacturaAgtDptoCltv" &&
         (r.has({"cuentaDepositante"}) || r.has({"subcuentaComitente"}) || r.has({"ctaComitente"}));
}

// A client fault with status 500; it escapes the text and carries the same info header as normal
// answers.
HttpAnswer client_fault(std::string_view text, int64_t now_ms, Contract contract) {
  HttpAnswer a;
  a.status = 500;
  a.body = "<?xml version='1.0' encoding='UTF-8'?><S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\">" +
           info_header(now_ms, contract) + "<S:Body><S:Fault><faultcode>S:Client</faultcode><faultstring>" + xml_escape(text) +
           "</faultstring></S:Fault></S:Body></S:Envelope>";
  return a;
}

}  // namespace

FecredService::FecredService(const TicketIssuer& issuer, FecredSettings settings)
    : issuer_(issuer),
      settings_(settings),
      cursors_(std::make_shared<PageCursors>()),
      ledger_(std::make_shared<AccountLedger>()) {}

FecredService::~FecredService() = default;

// The fault used for ticket problems: status 500 with code "ns3: Receiver" and the escaped text.
HttpAnswer FecredService::fault(std::string_view text, int64_t now_ms) const {
  HttpAnswer a;
  a.status = 500;
  a.body = "<?xml version='1.0' encoding='UTF-8'?><S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\">" +
           info_header(now_ms, settings_.contract) +
           "<S:Body><ns2:Fault xmlns:ns2=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:ns3=\"http://www.w3.org/2003/05/soap-envelope\"><faultcode>ns3: Receiver</faultcode><faultstring>" +
           xml_escape(text) + "</faultstring></ns2:Fault></S:Body></S:Envelope>";
  return a;
}

// The order of steps is: parse, dispatch by name, check the ticket, check element order, check the
// represented CUIT, then run the operation. Each step answers on its own when it fails.
HttpAnswer FecredService::handle(std::string_view body, int64_t now_ms, std::string_view soap_action) const {
  const Contract contract = settings_.contract;
  const auto request = SoapRequest::parse(body);
  // Only an unparsable body that is an empty envelope is dispatched by the SOAPAction.
  if (!request && is_empty_envelope(body)) {
    // An operation without input: dummy is the contract's only one, named
    // by the SOAPAction alone.
    std::string_view action = soap_action;
    // The quotes are removed, and the text after the last '/' is compared, e.g. "\"ns/dummy\""
    // gives dummy.
    if (action.size() >= 2 && action.front() == '"' && action.back() == '"') action = action.substr(1, action.size() - 2);
    if (local_name(action.substr(action.rfind('/') == std::string_view::npos ? 0 : action.rfind('/') + 1)) == "dummy")
      return dummy(now_ms, contract);
    return client_fault("Cannot find dispatch method for an empty Body", now_ms, contract);
  }
  // Any other unparsable body is a client fault.
  if (!request) {
    return client_fault("Couldn't create SOAP message due to exception: XML reader error", now_ms, contract);
  }
  std::string op = request->operation();
  // A trailing "Request" is dropped, e.g. "consultarCtaCteRequest" becomes "consultarCtaCte"; a
  // bare "Request" is left unchanged.
  if (op.size() > 7 && op.compare(op.size() - 7, 7, "Request") == 0) op.resize(op.size() - 7);
  if (op == "dummy") return dummy(now_ms, contract);
  // With the current contract, the first contract's forms get masked_answer before the operation
  // table is consulted.
  if (contract == Contract::v2 && first_contract_only(*request, op)) return masked_answer(now_ms);
  const auto& ops = operations(contract);
  const auto it = ops.find(op);
  // The fault names the element as sent, before the suffix was removed.
  if (it == ops.end()) {
    return client_fault("Cannot find dispatch method for {http://ar.gob.afip.wsfecred/FECredService/}" +
                            request->operation(),
                        now_ms, contract);
  }

  const auto token = request->text({"authRequest", "token"});
  const auto sign = request->text({"authRequest", "sign"});
  // An absent or empty token or sign is refused before the ticket is checked.
  if (!token || !sign || token->empty() || sign->empty()) {
    return fault("[wscommon_001] El token o la firma no fueron informados.", now_ms);
  }
  const CheckedTicket ticket = issuer_.check(*token, *sign, now_ms);
  switch (ticket.status) {
    case TicketCheck::ok: break;
    case TicketCheck::malformed: return fault("[wscommon_003] El token enviado no es válido.", now_ms);
    case TicketCheck::bad_sign: return fault("[wscommon_007] La firma no corresponde al token enviado.", now_ms);
    case TicketCheck::expired:
      return fault("[wscommon_002] Token vencido Fecha y Hora de Vencimiento del Token Enviado: " +
                       format_fault_time(ticket.grant.expiration_ms / 1000) +
                       " - Fecha y Hora Actual del Servidor: " + format_fault_time(now_ms / 1000),
                   now_ms);
  }
  // A valid ticket still has to be for this service.
  if (ticket.grant.service != "wsfecred") {
    return fault("[wscommon_004] El token no corresponde al servicio wsfecred.", now_ms);
  }

  // Each request gets its own data set, built from the seed, the size and the ticket's CUIT, and
  // attached to the shared ledger. It is a shared_ptr because list closures keep it after handle
  // returns.
  auto own = std::make_shared<DataSet>(settings_.seed, settings_.size, ticket.grant.cuit);
  own->use_ledger(ledger_.get());
  own->set_pending_notes(settings_.pending_notes);
  std::shared_ptr<const DataSet> data = own;
  // The Context refers to locals of this function and to the service's members; the list closures
  // copy what they need instead.
  Context c{*data, *request, op, it->second.ret, now_ms, settings_, cursors_, *ledger_};
  Problems p;
  // The answer's first elements when the request is refused before its
  // values are read: a write says R (and repeats the account, which its
  // answer cannot go without, when it can be read).
  auto refusal_prefix = [&] {
    // The agent report's refusal starts with R alone; the writes add their echo when it can be
    // read, and rechazarNotaDC puts its echo first, matching each operation's own answer.
    if (op == "informarFacturaAgtDptoCltv") return std::string("<resultado>R</resultado>");
    if (is_write(op)) {
      Problems ignored;
      const auto ref = account_ref(c, ignored);
      return std::string("<resultado>R</resultado>") + (ref ? ref->echo : std::string());
    }
    if (op == "rechazarNotaDC") {
      Problems ignored;
      const auto id = id_of(op_child(c, "idComprobante"), "idComprobante", ignored);
      return (id ? id_echo("idComprobante", *id) : std::string()) + "<resultado>R</resultado>";
    }
    return std::string();
  };
  // Element order is checked for every operation of the current contract, and for the state
  // operations with either contract.
  const bool served_with_state = it->second.kind >= 12;
  if (contract == Contract::v2 || served_with_state) {
    if (const auto e = check_element_order(*request, contract)) {
      p.format.emplace_back(e->code, e->description);
      if (served_with_state) return whole(c, refusal_prefix() + problem_lists(p));
      return problems_answer(c, p, refusal_prefix());
    }
  }
  // The represented CUIT must be present, have at most 11 digits, and equal the ticket's CUIT as
  // text.
  const auto represented = request->text({"authRequest", "cuitRepresentada"});
  if (!represented) p.missing("authRequest", "cuitRepresentada");
  else if (!is_number(*represented, 11)) p.bad_value("cuitRepresentada", *represented, "long");
  else if (*represented != ticket.grant.cuit)
    p.errors.emplace_back("1001", "La CUIT representada no se corresponde con la CUIT del certificado del token.");
  if (p.any()) {
    // The state operations use the schema's order; the others follow the contract's order through
    // problems_answer.
    if (served_with_state) return whole(c, refusal_prefix() + problem_lists(p));
    return problems_answer(c, p, refusal_prefix());
  }

  // Kind 10, the list of invoices reported to the agent, is served by the default branch.
  switch (it->second.kind) {
    case 0: return monto(c);
    case 1: return code_table(c, {{"1", "Transferencia bancaria"}, {"2", "Cheque"}, {"3", "Cesión"}});
    case 2:
      return code_table(c, {{"1", "Mercadería no entregada o servicio no prestado"},
                            {"2", "Diferencia de precio"},
                            {"3", "Comprobante emitido por error"}});
    case 3: return code_table(c, {{"1", "Ajuste por diferencia de tipo de cambio"}, {"2", "Ajuste por redondeo"}});
    case 4: return retentions(c);
    case 5: return comitentes(c);
    // The same operation name is served by different code in each contract.
    case 6: return contract == Contract::v1 ? informar(c) : informar_v2(c);
    case 7: return ctas_ctes(c, data);
    case 8: return comprobantes(c, data);
    case 9: return cta_cte(c);
    case 11: return agent_accounts(c);
    case 12: return obligado(c);
    case 13: return remitos(c);
    case 14: return historial_comprobante(c);
    case 15: return historial_cta_cte(c);
    // The writes clear the page cursors after their answer is built.
    case 16: return forget_pages(c, aceptar(c));
    case 17: return forget_pages(c, rechazar(c));
    case 18: return forget_pages(c, rechazar_nota(c));
    case 19: return forget_pages(c, cancelacion_total(c));
    case 20: return forget_pages(c, opcion_transferencia(c));
    default: return contract == Contract::v1 ? facturas_informadas(c, data) : facturas_informadas_v2(c, data);
  }
}

}  // namespace afipsim
