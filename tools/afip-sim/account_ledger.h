// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the write operations of the simulated WSFECRED have changed: the
// states of accounts and vouchers, their history, the transfer option and
// the figures an acceptance or a cancellation records.
//
// The data set stays a pure function of (seed, size, represented CUIT); the
// ledger holds only the differences, keyed by represented CUIT and voucher
// index, and DataSet applies them whenever it computes a voucher or an
// account. So every query (lists, account detail, state history) shows a
// change as soon as the write that made it has been answered. The ledger
// lives as long as the simulator; nothing is written to disk.
//
// Writes are serialised: a write operation holds write_lock() while it
// checks the state and records the change, so two concurrent acceptances of
// one account cannot both succeed.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace afipsim {

// One entry of a state history: the state and when it was entered
// (milliseconds since the epoch).
struct LedgerEntry {
  std::string state;
  int64_t at_ms = 0;
};

struct LedgerReason {
  int code = 0;
  std::string description;
  std::string justification;
};

struct LedgerRetention {
  std::string code;
  std::string amount;
  std::string percentage;
  std::string reason;  // may be empty (left out)
};

// The changes to one voucher (an invoice or a note).
struct VoucherChanges {
  std::vector<LedgerEntry> history;  // appended after the data set's own history
  bool expressly_accepted = false;   // tipoAcep Expresa, fechaHoraAcep = the acceptance's entry
  std::vector<LedgerReason> reasons; // a rejection's motives (replace the data set's)
  std::string transfer_option;       // empty: unchanged
};

// The changes to one current account (keyed by its invoice's index).
struct AccountChanges {
  std::vector<LedgerEntry> history;
  std::string transfer_option;  // empty: unchanged
  // Figures an acceptance or a total cancellation recorded, as the request
  // wrote them (amounts with two decimals).
  std::optional<std::string> accepted_balance, cancelled, retentions_total, embargo;
  std::vector<std::pair<std::string, std::string>> cancellation_forms;  // codigo, descripcion
  std::vector<LedgerRetention> retentions;
  std::vector<std::pair<std::string, std::string>> adjustments;  // codigo, importe
};

class AccountLedger {
 public:
  std::optional<VoucherChanges> voucher(const std::string& cuit, size_t index) const;
  std::optional<AccountChanges> account(const std::string& cuit, size_t invoice_index) const;
  // Replace the changes recorded for a voucher or an account.
  void store(const std::string& cuit, size_t index, VoucherChanges changes);
  void store_account(const std::string& cuit, size_t invoice_index, AccountChanges changes);
  // Held by a write operation from its state check to its last store.
  std::unique_lock<std::mutex> write_lock() { return std::unique_lock<std::mutex>(write_mutex_); }
  // False until the first change: lets the long lists skip every look-up.
  bool empty() const { return empty_.load(std::memory_order_acquire); }

 private:
  mutable std::mutex mutex_;
  std::mutex write_mutex_;
  std::atomic<bool> empty_{true};
  std::map<std::pair<std::string, size_t>, VoucherChanges> vouchers_;
  std::map<std::pair<std::string, size_t>, AccountChanges> accounts_;
};

}  // namespace afipsim
