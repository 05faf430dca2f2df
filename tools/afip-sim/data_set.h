// SPDX-License-Identifier: Apache-2.0
#pragma once
// The deterministic data set the simulated WSFECRED answers from.
//
// The same seed, size and represented CUIT always give the same companies,
// vouchers and accounts, byte for byte. Nothing is held per voucher: voucher
// i is computed from (seed, i) on demand, so a data set of hundreds of
// thousands of vouchers costs no memory and can be streamed.
//
// Layout: vouchers come in blocks of ten (position p = index % 10):
//   p  kind                      represented company  account state
//   0  invoice                   issuer               Modificable
//   1  invoice                   receiver             Modificable
//   2  invoice                   issuer               Aceptada
//   3  credit note of voucher 2  issuer               (Aceptado)
//   4  invoice                   receiver             Aceptada
//   5  invoice                   issuer               InformadaAgDpto
//   6  invoice                   receiver             Rechazada
//   7  debit note of voucher 6   receiver             (Rechazado)
//   8  invoice                   issuer               CanceladaTotal
//   9  invoice in dollars        receiver             Modificable
// Every invoice opens one current account (code 1500000 + index); a note
// belongs to the account of its invoice. Voucher numbers are index + 1, so
// an invoice identification leads straight back to its voucher. Issue dates
// run through 2024 in index order.
//
// Every voucher carries one IVA subtotal at 21 % and no other tax, except in
// the second block (indexes 10 to 19), which shows the richer shapes a real
// answer may hold: two IVA subtotals (21 % and 10.5 %) and two other taxes
// (a provincial perception and a municipal tax) per voucher, and a dollar
// account (index 19) whose last exchange rate differs from its invoice's.
// A data set of ten vouchers, and every other block, is unaffected.
//
// The current contract's view of the same data: every invoice carries a
// transfer option (SCA for positions 1 and 8, ADC for the others; notes
// none), and the depositary accounts are also accounts at an agent (one
// agent holds the first two, another the third; the third has neither the
// agent's name nor a denomination).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "account_ledger.h"
#include "sim_time.h"

namespace afipsim {

struct Company {
  std::string cuit;
  std::string name;
};

struct VoucherId {
  std::string cuit_emisor;
  int type = 0;
  int pos = 0;
  int64_t number = 0;
};

// One IVA subtotal or one other tax of a voucher; the detail is empty for IVA.
struct TaxLine {
  int code = 0;
  std::string detail;
  int64_t base_cents = 0;
  int64_t amount_cents = 0;
};

struct RejectReason {
  int code = 0;
  std::string description;
  std::string justification;
};

struct ComitenteAccount {
  std::string account;
  std::string subaccount;
  std::string name;  // may be empty (left out of answers)
};

// A depositary account as the current contract names it (cuentaEnAgente,
// ctaAgente): agent_accounts()[k] is comitente_accounts()[k].
struct AgentAccount {
  std::string agent_cuit;    // cuitAgente
  std::string agent_name;    // razonSocialAgente; may be empty (left out)
  std::string id;            // idCuenta: "<cuentaDepositante>-<subcuentaComitente>"
  std::string denomination;  // denominacion; may be empty (left out)
};

struct Voucher {
  size_t index = 0;
  bool is_note = false;
  size_t invoice_index = 0;  // the invoice itself, or the note's invoice
  bool represented_is_issuer = false;
  Company issuer, receiver;
  VoucherId id;
  std::string auth_code;
  Day issued, available;
  std::optional<Day> due_payment, due_acceptance;  // invoices only
  int64_t total_cents = 0;
  std::string currency;  // "PES" or "DOL"
  std::string rate;      // exchange rate text
  std::string cbu;       // issuer's CBU, invoices only
  // IVA subtotals and other taxes, in answer order; with the bases of the
  // subtotals they add up to the total.
  std::vector<TaxLine> iva;
  std::vector<TaxLine> other_taxes;
  int64_t account_code = 0;
  std::string state;  // voucher state: Recepcionado, Aceptado, Rechazado, InformadaAgDpto
  Day state_day;
  int state_second = 0;  // second of the day of the state change
  std::optional<std::string> acceptance_type;  // Expresa / Tacita
  std::optional<Day> acceptance_day;
  int acceptance_second = 0;
  std::optional<RejectReason> reject;
  std::vector<RejectReason> more_reasons;  // a rejection's further motives, after `reject`
  // Report to the depositary agent (state InformadaAgDpto only).
  std::optional<Day> informed_day;
  std::string payment_id, payment_cbu;
  size_t comitente = 0;  // index into the depositary accounts
  bool agent_received = false, agent_accepted = false;
  std::string transfer_option;  // opcionTransferencia: "ADC" or "SCA"; empty for notes
};

struct Account {
  int64_t code = 0;
  std::string state;  // Modificable, Aceptada, Rechazada, CanceladaTotal, InformadaAgDpto
  Day state_day;
  int state_second = 0;
  VoucherId invoice;
  int64_t total_cents = 0;
  int64_t balance_cents = 0;
  std::optional<int64_t> accepted_balance_cents;
  int64_t notes_total_cents = 0;      // accepted notes: credit negative, debit positive
  int64_t retention_cents = 0;        // withholding on accepted accounts (2 %)
  std::string currency;
  std::string rate;  // the last exchange rate
  size_t invoice_index = 0;
  std::string transfer_option;  // the invoice's opcionTransferencia
  // What an acceptance or a total cancellation recorded (recorded is true
  // once one of them has been answered): the lists and the figures the
  // account detail shows instead of the data set's own.
  bool recorded = false;
  std::optional<int64_t> cancelled_cents, embargo_cents;
  std::vector<std::pair<std::string, std::string>> cancellation_forms;  // codigo, descripcion
  std::vector<LedgerRetention> retentions;
  std::vector<std::pair<std::string, std::string>> adjustments;  // codigo, importe
};

// One entry of a voucher's or an account's state history.
struct HistoryEntry {
  std::string state;
  Day day;
  int second = 0;
};

// True for the vouchers of the block with the richer shapes (see above).
inline bool in_varied_block(size_t index) { return index / 10 == 1; }

// Data set size named "small" on the command line.
inline constexpr size_t kSmallSize = 10;

class DataSet {
 public:
  DataSet(uint64_t seed, size_t size, std::string represented_cuit);

  size_t voucher_count() const { return size_; }
  const Company& represented() const { return represented_; }
  bool is_invoice(size_t index) const;
  Voucher voucher(size_t index) const;
  // The account of an invoice; index must be an invoice's.
  Account account(size_t invoice_index) const;
  // Notes (credit and debit) that belong to an invoice's account.
  std::vector<size_t> notes_of(size_t invoice_index) const;
  // The voucher with exactly this identification, if any.
  std::optional<size_t> find(const VoucherId& id) const;
  // Every state a voucher, or an invoice's account, has been in, oldest
  // first; the last entry is its current state.
  std::vector<HistoryEntry> voucher_history(size_t index) const;
  std::vector<HistoryEntry> account_history(size_t invoice_index) const;

  // Applies the changes of the write operations to every voucher and
  // account computed from now on (the ledger must outlive this data set).
  void use_ledger(const AccountLedger* ledger) { ledger_ = ledger; }
  // The invoices at position 6 of every block stay received and Modificable,
  // and their debit notes (position 7) wait for the receiver's decision
  // (Recepcionado) instead of being rejected: notes to accept or reject.
  void set_pending_notes(bool on) { pending_notes_ = on; }
  // The represented company's depositary accounts (empty for size 0).
  const std::vector<ComitenteAccount>& comitente_accounts() const { return comitente_; }
  // The same accounts as the current contract names them (empty for size 0).
  const std::vector<AgentAccount>& agent_accounts() const { return agent_; }

 private:
  uint64_t seed_;
  size_t size_;
  Company represented_;
  std::vector<Company> pool_;
  std::vector<ComitenteAccount> comitente_;
  std::vector<AgentAccount> agent_;
  const AccountLedger* ledger_ = nullptr;
  bool pending_notes_ = false;

  Voucher base_voucher(size_t index) const;
  std::string base_account_state(size_t invoice_index) const;
};

// A CUIT check digit for ten leading digits, or -1 when none exists.
int cuit_check_digit(const std::string& ten_digits);
bool is_valid_cuit(const std::string& cuit);

// "6250000.00" for 625000000 cents; a minus sign for negative amounts.
std::string format_amount(int64_t cents);
// Cents of an amount as xsd:decimal writes it ("12", "-3.5", "1234.56");
// nullopt for anything else, or more than two decimals.
std::optional<int64_t> parse_cents(const std::string& text);
// The day and the second of that day, in the services' zone, of an instant.
void day_and_second(int64_t epoch_ms, Day& day, int& second);

}  // namespace afipsim
