// SPDX-License-Identifier: Apache-2.0
#include "account_ledger.h"

namespace afipsim {

// Answers nullopt without locking until the first store, then looks up the (CUIT, index) pair
// under mutex_ and returns a copy of its changes, or nullopt if none were recorded.
std::optional<VoucherChanges> AccountLedger::voucher(const std::string& cuit, size_t index) const {
  if (empty()) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = vouchers_.find({cuit, index});
  if (it == vouchers_.end()) return std::nullopt;
  return it->second;
}

// Same as voucher(), but over the account map keyed by the invoice's index.
std::optional<AccountChanges> AccountLedger::account(const std::string& cuit, size_t invoice_index) const {
  if (empty()) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = accounts_.find({cuit, invoice_index});
  if (it == accounts_.end()) return std::nullopt;
  return it->second;
}

// Replaces any earlier changes for the pair outright, then clears empty_, so later look-ups stop
// skipping the map.
void AccountLedger::store(const std::string& cuit, size_t index, VoucherChanges changes) {
  std::lock_guard<std::mutex> lock(mutex_);
  vouchers_[{cuit, index}] = std::move(changes);
  empty_.store(false, std::memory_order_release);
}

// Same as store(), for accounts.
void AccountLedger::store_account(const std::string& cuit, size_t invoice_index, AccountChanges changes) {
  std::lock_guard<std::mutex> lock(mutex_);
  accounts_[{cuit, invoice_index}] = std::move(changes);
  empty_.store(false, std::memory_order_release);
}

}  // namespace afipsim
