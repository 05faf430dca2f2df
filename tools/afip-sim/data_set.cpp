// SPDX-License-Identifier: Apache-2.0
#include "data_set.h"

#include <algorithm>
#include <cstdio>

namespace afipsim {
namespace {

// Adds a constant and applies two xor-shift-multiply rounds, so neighbouring inputs give unrelated
// 64-bit outputs; every generated value in the data set comes from it.
uint64_t mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}
// The salt, shifted into the top bits, keeps separate streams for companies (1), depositary
// accounts (2), invoice data (3), voucher data (4) and agents (5), so one index yields independent
// values in each.
uint64_t hash(uint64_t seed, uint64_t salt, uint64_t i) { return mix(mix(seed ^ (salt << 48)) ^ mix(i)); }

const char* const kFirstWords[] = {"INSUMOS", "METALURGICA", "LOGISTICA", "TEXTIL", "AGROPECUARIA", "CONSTRUCTORA",
                                   "DISTRIBUIDORA", "FRIGORIFICO", "LABORATORIOS", "PAPELERA", "COMPAÑIA", "TALLERES"};
const char* const kSecondWords[] = {"DEL LITORAL", "NORTE", "DEL SUR", "PAMPEANA", "ANDINA", "RIOPLATENSE",
                                    "DEL OESTE", "PATAGONICA", "CUYANA", "MESOPOTAMICA", "DE LA MONTAÑA", "CENTRAL"};
const char* const kForms[] = {"SA", "SRL", "SAS", "SA", "SRL"};
const char* const kSurnames[] = {"PEREZ", "GOMEZ", "RODRIGUEZ", "FERNANDEZ", "LOPEZ", "MUÑOZ", "GARCIA", "DIAZ"};
const char* const kGivenNames[] = {"JUAN CARLOS", "MARIA JOSE", "ANA", "JORGE LUIS", "SILVIA", "MARTIN"};

constexpr int kCreditTypes[3] = {201, 206, 211};  // invoices A, B, C; +1 debit note, +2 credit note

// One position of a block of ten; a note's invoice_offset of 1 points at the invoice just before
// it, and notes carry a null account_state because they have no account of their own.
struct Slot {
  bool note;
  int invoice_offset;  // how far back the note's invoice stands
  bool issuer;
  const char* account_state;
};
constexpr Slot kSlots[10] = {
    {false, 0, true, "Modificable"},  {false, 0, false, "Modificable"}, {false, 0, true, "Aceptada"},
    {true, 1, true, nullptr},         {false, 0, false, "Aceptada"},    {false, 0, true, "InformadaAgDpto"},
    {false, 0, false, "Rechazada"},   {true, 1, false, nullptr},        {false, 0, true, "CanceladaTotal"},
    {false, 0, false, "Modificable"},
};

// Keeps only the low `width` decimal digits, zero-padded, e.g. digits(1234567, 4) gives "4567".
std::string digits(uint64_t value, int width) {
  std::string s(static_cast<size_t>(width), '0');
  for (int i = width - 1; i >= 0; --i) {
    s[static_cast<size_t>(i)] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return s;
}

// Starts from h modulo 10^8 as the eight body digits and moves to h + 1 whenever the ten digits
// have no check digit.
std::string make_cuit(const char* prefix, uint64_t h) {
  for (;; ++h) {
    const std::string ten = prefix + digits(h % 100000000, 8);
    const int check = cuit_check_digit(ten);
    if (check >= 0) return ten + static_cast<char>('0' + check);
  }
}

// Issue days count forward from this day.
Day base_day() { return *day_from_civil(2024, 1, 2); }

}  // namespace

// Worked example: "2000000000" weighs to 2 × 5 = 10, 10 % 11 is 10, so the check is 1 and the CUIT
// is "20000000001"; a remainder of 0 gives 0 and a remainder of 1 leaves no digit.
int cuit_check_digit(const std::string& ten) {
  static const int kWeights[10] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
  if (ten.size() != 10) return -1;
  int sum = 0;
  for (size_t i = 0; i < 10; ++i) {
    if (ten[i] < '0' || ten[i] > '9') return -1;
    sum += (ten[i] - '0') * kWeights[i];
  }
  const int check = 11 - sum % 11;
  if (check == 11) return 0;
  if (check == 10) return -1;
  return check;
}

// Compares the check digit computed from the first ten characters with the value of the eleventh.
bool is_valid_cuit(const std::string& cuit) {
  return cuit.size() == 11 && cuit_check_digit(cuit.substr(0, 10)) == cuit[10] - '0';
}

// Splits the magnitude into units and two-digit cents and puts the sign in the text, e.g. -1505
// gives "-15.05".
std::string format_amount(int64_t cents) {
  const bool negative = cents < 0;
  const uint64_t v = negative ? static_cast<uint64_t>(-cents) : static_cast<uint64_t>(cents);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s%llu.%02llu", negative ? "-" : "", static_cast<unsigned long long>(v / 100),
                static_cast<unsigned long long>(v % 100));
  return buf;
}

// Pool size is size / 10 clamped to 3..500, e.g. 10 vouchers give 3 companies and 100000 give 500.
// Index k % 7 == 3 makes a person (prefix 20 or 27), otherwise k % 11 == 5 makes a partnership,
// and the rest get composed names.
DataSet::DataSet(uint64_t seed, size_t size, std::string represented_cuit)
    : seed_(seed), size_(size), represented_{std::move(represented_cuit), "EMPRESA DE PRUEBA SA"} {
  const size_t pool = std::clamp<size_t>(size / 10, 3, 500);
  pool_.reserve(pool);
  for (size_t k = 0; k < pool; ++k) {
    const uint64_t h = hash(seed_, 1, k);
    Company c;
    if (k % 7 == 3) {
      c.cuit = make_cuit(h % 2 ? "20" : "27", h >> 8);
      c.name = std::string(kSurnames[(h >> 16) % 8]) + " " + kGivenNames[(h >> 24) % 6];
    } else if (k % 11 == 5) {
      c.cuit = make_cuit("30", h >> 8);
      c.name = std::string(kSurnames[(h >> 16) % 8]) + " & ASOCIADOS SRL";
    } else {
      c.cuit = make_cuit("30", h >> 8);
      c.name = std::string(kFirstWords[(h >> 16) % 12]) + " " + kSecondWords[(h >> 24) % 12] + " " +
               kForms[(h >> 32) % 5];
    }
    // On a collision with the represented CUIT, the company is given a prefix-33 CUIT from a
    // shifted hash instead.
    if (c.cuit == represented_.cuit) c.cuit = make_cuit("33", h >> 9);
    pool_.push_back(std::move(c));
  }
  // Depositary accounts exist only when size > 0: two for the represented company under one
  // depositor with consecutive subaccounts, and a third with another depositor and an empty name.
  if (size_ > 0) {
    const uint64_t h = hash(seed_, 2, 0);
    const std::string depositante = std::to_string(1000 + h % 9000);
    comitente_.push_back({depositante, std::to_string(200000 + (h >> 16) % 700000),
                          represented_.name + " - CUENTA PRINCIPAL"});
    comitente_.push_back({depositante, std::to_string(200000 + (h >> 16) % 700000 + 1),
                          represented_.name + " - CUENTA DOLARES"});
    comitente_.push_back({std::to_string(1000 + (h >> 32) % 9000), std::to_string(5000000 + (h >> 40) % 999999), ""});
    const std::string first_agent = make_cuit("30", hash(seed_, 5, 0) >> 8);
    const std::string second_agent = make_cuit("33", hash(seed_, 5, 1) >> 8);
    // Agent account k mirrors depositary account k: the first two under one agent, the third under
    // a second agent with no name; the id joins account and subaccount with a hyphen.
    for (size_t k = 0; k < comitente_.size(); ++k) {
      const ComitenteAccount& c = comitente_[k];
      const bool first = k < 2;
      agent_.push_back({first ? first_agent : second_agent, first ? "AGENTE DE DEPOSITO COLECTIVO SA" : "",
                        c.account + "-" + c.subaccount, c.name});
    }
  }
}

// Indexes at or past size are never invoices.
bool DataSet::is_invoice(size_t index) const { return index < size_ && !kSlots[index % 10].note; }

Voucher DataSet::voucher(size_t i) const {
  Voucher v = base_voucher(i);
  // Without a ledger, or with no changes for this index, the generated voucher is returned as it
  // stands.
  const auto changes = ledger_ ? ledger_->voucher(represented_.cuit, i) : std::nullopt;
  if (!changes) return v;
  if (!changes->history.empty()) {
    const LedgerEntry& last = changes->history.back();
    v.state = last.state;
    day_and_second(last.at_ms, v.state_day, v.state_second);
    // A rejection keeps its instant in the acceptance fields, as base_voucher does, and drops any
    // acceptance type.
    if (last.state == "Rechazado") {
      v.acceptance_type.reset();
      Day d;
      day_and_second(last.at_ms, d, v.acceptance_second);
      v.acceptance_day = d;
    }
  }
  if (changes->expressly_accepted) {
    // The whole history is walked, so the last "Aceptado" entry sets the express acceptance time.
    for (const LedgerEntry& e : changes->history) {
      if (e.state != "Aceptado") continue;
      Day d;
      day_and_second(e.at_ms, d, v.acceptance_second);
      v.acceptance_day = d;
      v.acceptance_type = "Expresa";
    }
  }
  // Recorded reasons replace the generated ones: the first becomes reject, the others more_reasons
  // in order.
  if (!changes->reasons.empty()) {
    v.reject = RejectReason{changes->reasons[0].code, changes->reasons[0].description,
                            changes->reasons[0].justification};
    v.more_reasons.clear();
    for (size_t k = 1; k < changes->reasons.size(); ++k) {
      const LedgerReason& r = changes->reasons[k];
      v.more_reasons.push_back({r.code, r.description, r.justification});
    }
  }
  if (!changes->transfer_option.empty() && !v.is_note) v.transfer_option = changes->transfer_option;
  return v;
}

// What a note shares with its invoice (parties, type family, dates, total, pos) comes from hi, the
// invoice index's stream, and its own values from h, so positions 2 and 3 of a block agree.
Voucher DataSet::base_voucher(size_t i) const {
  const Slot& slot = kSlots[i % 10];
  Voucher v;
  v.index = i;
  v.is_note = slot.note;
  v.invoice_index = i - static_cast<size_t>(slot.invoice_offset);
  const size_t inv = v.invoice_index;
  const Slot& inv_slot = kSlots[inv % 10];
  const uint64_t hi = hash(seed_, 3, inv);  // what a note shares with its invoice
  const uint64_t h = hash(seed_, 4, i);     // what is the voucher's own

  v.represented_is_issuer = inv_slot.issuer;
  const Company& other = pool_[hi % pool_.size()];
  v.issuer = v.represented_is_issuer ? represented_ : other;
  v.receiver = v.represented_is_issuer ? other : represented_;

  const int family = kCreditTypes[(hi >> 12) % 3];
  const int64_t span_days = 360;
  // Invoices spread over 360 days in index order: with size 1000, invoice 500 is issued 500 × 360
  // / 1000 = 180 days after the base day; sizes below 10 divide by 10.
  const int64_t offset = static_cast<int64_t>(inv) * span_days / static_cast<int64_t>(std::max<size_t>(size_, 10));
  const Day inv_issued{base_day().number + offset};
  const Day inv_available{inv_issued.number + 1 + static_cast<int64_t>((hi >> 20) % 3)};

  v.id.cuit_emisor = v.issuer.cuit;
  v.id.pos = 1 + static_cast<int>((hi >> 24) % 9);
  v.id.number = static_cast<int64_t>(i) + 1;
  v.auth_code = "74" + digits(h % 1000000000000ULL, 12);
  v.account_code = 1500000 + static_cast<int64_t>(inv);
  v.currency = inv % 10 == 9 ? "DOL" : "PES";
  v.rate = v.currency == "DOL" ? "875.500000" : "1";

  // Invoice totals range from 100000 to 900099999 cents.
  const int64_t inv_total = 100000 + static_cast<int64_t>((hi >> 28) % 900000000);
  if (!slot.note) {
    v.id.type = family;
    v.issued = inv_issued;
    v.available = inv_available;
    v.due_acceptance = Day{inv_available.number + 30};
    v.due_payment = Day{inv_issued.number + 45};
    v.total_cents = inv_total;
    v.cbu = "0110" + digits(hi % 10000, 4) + digits((hi >> 14) % 100000000000000ULL, 14);
  } else {
    // Position 3 is the credit note (family + 2), position 7 the debit note (+1); a note's total
    // is the invoice total divided by 10 to 49, at least 100 cents.
    const bool credit = i % 10 == 3;
    v.id.type = family + (credit ? 2 : 1);
    v.issued = Day{inv_issued.number + 3};
    v.available = Day{inv_issued.number + 4};
    v.total_cents = std::max<int64_t>(100, inv_total / (10 + static_cast<int64_t>(h % 40)));
  }
  if (!slot.note) v.transfer_option = (inv % 10 == 1 || inv % 10 == 8) ? "SCA" : "ADC";
  // Net and IVA split the total at 21 %: a total of 121000 cents gives base 100000 and IVA 21000.
  if (!in_varied_block(i)) {
    const int64_t base = v.total_cents * 100 / 121;
    v.iva.push_back({5, "", base, v.total_cents - base});
  } else {
    // 60 % of the net at 21 %, the rest at 10.5 %, a 3 % perception on the
    // net, and a municipal tax that takes what is left of the total.
    const int64_t net = v.total_cents * 100 / 124;
    // Worked example for 124000 cents: net 100000, bases 60000 and 40000, IVA 12600 and 4200,
    // perception 3000, municipal 124000 − 119800 = 4200, so the parts always add up to the total.
    const int64_t base21 = net * 6 / 10;
    const int64_t base105 = net - base21;
    const int64_t iva21 = base21 * 21 / 100;
    const int64_t iva105 = base105 * 105 / 1000;
    const int64_t perception = net * 3 / 100;
    const int64_t municipal = v.total_cents - base21 - iva21 - base105 - iva105 - perception;
    v.iva.push_back({5, "", base21, iva21});
    v.iva.push_back({4, "", base105, iva105});
    v.other_taxes.push_back({7, "Percepción de Ingresos Brutos", net, perception});
    v.other_taxes.push_back({3, "Tasa de seguridad e higiene", net, municipal});
  }

  // The decision falls 2 to 11 days after availability, at a second of that day from 0 to 86399.
  const Day decided{v.available.number + 2 + static_cast<int64_t>((h >> 8) % 10)};
  const int second = static_cast<int>((h >> 16) % 86400);
  const std::string account_state = slot.note ? "" : slot.account_state;
  // Notes take a fixed state (3 Aceptado, 7 Rechazado); an invoice's state follows its account
  // state, with Aceptada and CanceladaTotal both giving Aceptado.
  if (slot.note) {
    v.state = i % 10 == 3 ? "Aceptado" : "Rechazado";
  } else if (account_state == "Modificable") {
    v.state = "Recepcionado";
  } else if (account_state == "Rechazada") {
    v.state = "Rechazado";
  } else if (account_state == "InformadaAgDpto") {
    v.state = "InformadaAgDpto";
  } else {
    v.state = "Aceptado";
  }
  v.state_day = decided;
  v.state_second = second;
  if (v.state == "Aceptado" || v.state == "InformadaAgDpto") {
    v.acceptance_type = (h >> 40) % 2 ? "Expresa" : "Tacita";
    v.acceptance_day = decided;
    v.acceptance_second = second;
  }
  if (v.state == "Rechazado") {
    static const RejectReason kReasons[] = {
        {1, "Mercadería no entregada o servicio no prestado", "La mercadería no llegó al depósito"},
        {2, "Diferencia de precio", "El precio pactado no incluye el recargo por flete"},
        {3, "Comprobante emitido por error", "No corresponde a ninguna operación"},
    };
    v.reject = kReasons[(h >> 44) % 3];
    // The rejection's time is also stored in the acceptance fields, which voucher() mirrors for
    // recorded rejections.
    v.acceptance_day = decided;
    v.acceptance_second = second;
  }
  if (v.state == "InformadaAgDpto") {
    v.informed_day = Day{decided.number + 1};
    v.payment_id = "CV-2024-" + digits(h % 1000000000, 9);
    v.payment_cbu = "2850" + digits((h >> 4) % 1000000000000000000ULL, 18);
    // Picks a depositary account by index modulo their count, or 0 when there are none.
    v.comitente = comitente_.empty() ? 0 : (h >> 48) % comitente_.size();
    v.agent_received = (h >> 52) % 3 != 0;
    // About two thirds are marked received, and only a received report can be accepted.
    v.agent_accepted = v.agent_received && (h >> 56) % 2 == 0;
  }
  // In pending mode, positions 6 and 7 return to Recepcionado with every decision field cleared,
  // overriding the rejection set above.
  if (pending_notes_ && (i % 10 == 6 || i % 10 == 7)) {
    v.state = "Recepcionado";
    v.reject.reset();
    v.acceptance_type.reset();
    v.acceptance_day.reset();
    v.acceptance_second = 0;
  }
  return v;
}

// In pending mode position 6 stays Modificable; otherwise the slot's state is used, so the index
// must be an invoice's.
std::string DataSet::base_account_state(size_t inv) const {
  if (pending_notes_ && inv % 10 == 6) return "Modificable";
  return kSlots[inv % 10].account_state;
}

Account DataSet::account(size_t inv) const {
  const Voucher v = voucher(inv);
  Account a;
  a.code = v.account_code;
  a.state = base_account_state(inv);
  // The account's own time is its invoice's as the data set gives it.
  const bool invoice_changed = ledger_ && ledger_->voucher(represented_.cuit, inv).has_value();
  // Ledger changes to the invoice do not move the account's time; it comes from the generated
  // voucher unless the account's own ledger history sets one.
  const Voucher base = invoice_changed ? base_voucher(inv) : v;
  a.state_day = base.state_day;
  a.state_second = base.state_second;
  const auto changes = ledger_ ? ledger_->account(represented_.cuit, inv) : std::nullopt;
  if (changes && !changes->history.empty()) {
    a.state = changes->history.back().state;
    day_and_second(changes->history.back().at_ms, a.state_day, a.state_second);
  }
  a.invoice = v.id;
  a.total_cents = v.total_cents;
  a.currency = v.currency;
  a.rate = in_varied_block(inv) && v.currency == "DOL" ? "912.250000" : v.rate;
  a.invoice_index = inv;
  a.transfer_option = v.transfer_option;
  for (size_t n : notes_of(inv)) {
    const Voucher note = voucher(n);
    // A note counts until it is rejected: rejecting it takes it out of the
    // balance.
    if (note.state == "Rechazado") continue;
    const bool credit = note.id.type % 5 == 3;  // 203, 208, 213
    a.notes_total_cents += credit ? -note.total_cents : note.total_cents;
  }
  // A cancelled account has zero balance; accepted ones keep 2 % retention, e.g. balance 100000
  // gives retention 2000 and accepted balance 98000.
  a.balance_cents = a.state == "CanceladaTotal" ? 0 : v.total_cents + a.notes_total_cents;
  if (a.state == "Aceptada" || a.state == "InformadaAgDpto" || a.state == "CanceladaTotal") {
    a.retention_cents = a.balance_cents * 2 / 100;
    a.accepted_balance_cents = a.balance_cents - a.retention_cents;
  }
  // Recorded figures replace the computed ones: an unparsable accepted balance becomes nullopt and
  // an unparsable retention total 0; cancellation forms are copied even when empty.
  if (changes) {
    if (!changes->transfer_option.empty()) a.transfer_option = changes->transfer_option;
    if (changes->accepted_balance) {
      a.recorded = true;
      a.accepted_balance_cents = parse_cents(*changes->accepted_balance);
      a.retention_cents = changes->retentions_total ? parse_cents(*changes->retentions_total).value_or(0) : 0;
      if (changes->embargo) a.embargo_cents = parse_cents(*changes->embargo);
      a.retentions = changes->retentions;
      a.adjustments = changes->adjustments;
    }
    if (changes->cancelled) {
      a.recorded = true;
      a.cancelled_cents = parse_cents(*changes->cancelled);
    }
    if (!changes->cancellation_forms.empty()) a.recorded = true;
    a.cancellation_forms = changes->cancellation_forms;
  }
  return a;
}

// Built from the generated voucher: PendienteRecepcion at 10:00 plus i % 3600 seconds on the issue
// day, then Recepcionado, then the decision; ledger entries follow, so the last entry is the
// current state.
std::vector<HistoryEntry> DataSet::voucher_history(size_t i) const {
  const Voucher v = base_voucher(i);
  std::vector<HistoryEntry> h;
  h.push_back({"PendienteRecepcion", v.issued, 10 * 3600 + static_cast<int>(i % 3600)});
  // The current state's entry carries the voucher's own fechaHoraEstado.
  if (v.state == "Recepcionado") h.push_back({"Recepcionado", v.state_day, v.state_second});
  else h.push_back({"Recepcionado", v.available, 0});
  if (v.state == "InformadaAgDpto") {
    // Half the state second puts the implied acceptance earlier on the same day than
    // InformadaAgDpto.
    h.push_back({"Aceptado", v.state_day, v.state_second / 2});
    h.push_back({"InformadaAgDpto", v.state_day, v.state_second});
  } else if (v.state != "Recepcionado") {
    h.push_back({v.state, v.state_day, v.state_second});
  }
  if (const auto changes = ledger_ ? ledger_->voucher(represented_.cuit, i) : std::nullopt) {
    for (const LedgerEntry& e : changes->history) {
      HistoryEntry entry{e.state, {}, 0};
      day_and_second(e.at_ms, entry.day, entry.second);
      h.push_back(entry);
    }
  }
  return h;
}

// Same layout as voucher_history for accounts: Modificable first, an implied Aceptada before
// InformadaAgDpto or CanceladaTotal, then the account's ledger entries.
std::vector<HistoryEntry> DataSet::account_history(size_t inv) const {
  const Voucher v = base_voucher(inv);
  const std::string state = base_account_state(inv);
  std::vector<HistoryEntry> h;
  if (state == "Modificable") h.push_back({"Modificable", v.state_day, v.state_second});
  else h.push_back({"Modificable", v.available, 0});
  if (state == "InformadaAgDpto" || state == "CanceladaTotal") {
    h.push_back({"Aceptada", v.state_day, v.state_second / 2});
    h.push_back({state, v.state_day, v.state_second});
  } else if (state != "Modificable") {
    h.push_back({state, v.state_day, v.state_second});
  }
  if (const auto changes = ledger_ ? ledger_->account(represented_.cuit, inv) : std::nullopt) {
    for (const LedgerEntry& e : changes->history) {
      HistoryEntry entry{e.state, {}, 0};
      day_and_second(e.at_ms, entry.day, entry.second);
      h.push_back(entry);
    }
  }
  return h;
}

// Optional sign, at most 15 integer digits, optional point; past two decimals only zeros pass, and
// at least one digit is needed: "-3.5" gives -350, "1.230" 123, "5." 500, while "1.234", "." and
// "-" give nullopt.
std::optional<int64_t> parse_cents(const std::string& text) {
  size_t k = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) k = 1;
  int64_t whole = 0, fraction = 0;
  size_t int_digits = 0, fraction_digits = 0;
  for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k, ++int_digits) {
    if (int_digits >= 15) return std::nullopt;
    whole = whole * 10 + (text[k] - '0');
  }
  if (k < text.size() && text[k] == '.') {
    for (++k; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k, ++fraction_digits) {
      if (fraction_digits >= 2) {
        if (text[k] != '0') return std::nullopt;
        continue;
      }
      fraction = fraction * 10 + (text[k] - '0');
    }
  }
  if (k != text.size() || int_digits + fraction_digits == 0) return std::nullopt;
  // A single decimal counts tenths: "3.5" gives fraction 50.
  if (fraction_digits == 1) fraction *= 10;
  const int64_t cents = whole * 100 + fraction;
  return negative ? -cents : cents;
}

void day_and_second(int64_t epoch_ms, Day& day, int& second) {
  // Subtracting 999 before dividing floors negative instants: -1 ms and -1000 ms both give second
  // -1, and -1001 ms gives -2.
  const int64_t local = (epoch_ms >= 0 ? epoch_ms / 1000 : (epoch_ms - 999) / 1000) + kServiceOffsetSeconds;
  int64_t d = local / 86400;
  // Division truncates toward zero, so a negative local second steps back one day: local -1 gives
  // day -1 and second 86399.
  if (local % 86400 < 0) --d;
  day = Day{d};
  second = static_cast<int>(local - d * 86400);
}

std::vector<size_t> DataSet::notes_of(size_t inv) const {
  std::vector<size_t> notes;
  // Only index inv + 1 is examined because both note slots have offset 1; it counts when it lies
  // below size and its slot is a note pointing back to inv.
  for (size_t k = inv + 1; k < size_ && k <= inv + 1; ++k) {
    if (kSlots[k % 10].note && k - static_cast<size_t>(kSlots[k % 10].invoice_offset) == inv) notes.push_back(k);
  }
  return notes;
}

std::optional<size_t> DataSet::find(const VoucherId& id) const {
  // Voucher number n maps to index n − 1; numbers outside 1..size give nullopt, and the emisor,
  // type and pos must match exactly.
  if (id.number < 1 || static_cast<uint64_t>(id.number) > size_) return std::nullopt;
  const size_t i = static_cast<size_t>(id.number - 1);
  const Voucher v = voucher(i);
  if (v.id.cuit_emisor != id.cuit_emisor || v.id.type != id.type || v.id.pos != id.pos) return std::nullopt;
  return i;
}

}  // namespace afipsim
