// SPDX-License-Identifier: Apache-2.0
#include "data_set.h"

#include <gtest/gtest.h>

#include <set>

namespace afipsim {
namespace {

const std::string kCuit = "20000000001";

// Two sets built from the same seed must agree voucher by voucher; the third seed only has to
// differ somewhere among the 50, so one chance match does not fail the test.
TEST(DataSet, IsDeterministicPerSeed) {
  const DataSet a(1, 50, kCuit), b(1, 50, kCuit), c(2, 50, kCuit);
  bool differs = false;
  for (size_t i = 0; i < 50; ++i) {
    const Voucher va = a.voucher(i), vb = b.voucher(i), vc = c.voucher(i);
    EXPECT_EQ(va.auth_code, vb.auth_code);
    EXPECT_EQ(va.total_cents, vb.total_cents);
    EXPECT_EQ(va.issuer.name, vb.issuer.name);
    // differs is accumulated with ||, so a single differing voucher at any position is enough.
    differs = differs || va.auth_code != vc.auth_code || va.total_cents != vc.total_cents;
  }
  EXPECT_TRUE(differs) << "another seed must give other vouchers";
}

// Checks the fixed pattern of the first ten vouchers at seed 3: which positions are invoices,
// which side the represented company is on, and each voucher's state.
TEST(DataSet, FollowsTheBlockLayout) {
  const DataSet d(3, kSmallSize, kCuit);
  struct Slot {
    bool invoice;
    bool issuer;
    const char* state;
  };
  // Entry i is the expected shape of voucher i; positions 3 and 7 are the notes and the rest are
  // invoices.
  const Slot slots[10] = {{true, true, "Recepcionado"},  {true, false, "Recepcionado"}, {true, true, "Aceptado"},
                          {false, true, "Aceptado"},     {true, false, "Aceptado"},     {true, true, "InformadaAgDpto"},
                          {true, false, "Rechazado"},    {false, false, "Rechazado"},   {true, true, "Aceptado"},
                          {true, false, "Recepcionado"}};
  for (size_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const Voucher v = d.voucher(i);
    EXPECT_EQ(slots[i].invoice, d.is_invoice(i));
    EXPECT_EQ(slots[i].issuer, v.represented_is_issuer);
    EXPECT_EQ(slots[i].state, v.state);
    // The represented CUIT sits on whichever side represented_is_issuer names, and the other party
    // must be a different company.
    EXPECT_EQ(kCuit, v.represented_is_issuer ? v.issuer.cuit : v.receiver.cuit);
    EXPECT_NE(v.issuer.cuit, v.receiver.cuit);
    // Voucher numbers are one-based: position 0 carries number 1.
    EXPECT_EQ(static_cast<int64_t>(i) + 1, v.id.number);
    // ASSERT rather than EXPECT, because iva[0] is read right after and would be out of range on
    // an empty vector.
    ASSERT_EQ(1u, v.iva.size());
    EXPECT_EQ(5, v.iva[0].code);
    // With one IVA line and no other taxes, the total is exactly the base plus the tax.
    EXPECT_EQ(v.total_cents, v.iva[0].base_cents + v.iva[0].amount_cents);
    EXPECT_TRUE(v.other_taxes.empty());
  }
  // Position 9 of the block is the dollar voucher; position 0 is in pesos.
  EXPECT_EQ("DOL", d.voucher(9).currency);
  EXPECT_EQ("PES", d.voucher(0).currency);
  // Notes belong to the invoice before them and carry its account.
  EXPECT_EQ(std::vector<size_t>{3}, d.notes_of(2));
  // notes_of(i) lists the positions of the notes attached to invoice i: 3 follows 2, 7 follows 6,
  // and invoice 0 has none.
  EXPECT_EQ(std::vector<size_t>{7}, d.notes_of(6));
  EXPECT_TRUE(d.notes_of(0).empty());
  EXPECT_EQ(d.voucher(2).account_code, d.voucher(3).account_code);
  // The note's type is its invoice's type plus an offset: +2 for the credit note at 3, +1 for the
  // debit note at 7.
  EXPECT_EQ(d.voucher(2).id.type + 2, d.voucher(3).id.type);  // credit note
  EXPECT_EQ(d.voucher(6).id.type + 1, d.voucher(7).id.type);  // debit note
}

// The second block carries two IVA rates and two other taxes per voucher,
// which with the bases add up to the total; its dollar account's last
// exchange rate is not its invoice's. The blocks around it keep the plain
// shape.
TEST(DataSet, SecondBlockCarriesTheRicherShapes) {
  // 30 vouchers make three blocks of ten, so the block at positions 10 to 19 has a plain block on
  // each side.
  const DataSet d(4, 30, kCuit);
  for (size_t i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    const Voucher v = d.voucher(i);
    // sum rebuilds the total: base plus amount for each IVA line, but only the amount for the
    // other taxes.
    int64_t sum = 0;
    std::vector<int> iva_codes, other_codes;
    for (const TaxLine& t : v.iva) {
      sum += t.base_cents + t.amount_cents;
      iva_codes.push_back(t.code);
      EXPECT_GT(t.amount_cents, 0);
    }
    for (const TaxLine& t : v.other_taxes) {
      sum += t.amount_cents;
      other_codes.push_back(t.code);
      EXPECT_GT(t.amount_cents, 0);
      EXPECT_FALSE(t.detail.empty());
    }
    EXPECT_EQ(v.total_cents, sum);
    // Only positions 10 to 19 get IVA codes {5, 4} and other codes {7, 3}, in that order; every
    // other position gets a single code 5.
    if (i >= 10 && i < 20) {
      EXPECT_EQ((std::vector<int>{5, 4}), iva_codes);
      EXPECT_EQ((std::vector<int>{7, 3}), other_codes);
    } else {
      EXPECT_EQ(std::vector<int>{5}, iva_codes);
      EXPECT_TRUE(other_codes.empty());
    }
  }
  // Rates are compared as text with six decimals, so their formatting is part of what is checked.
  EXPECT_EQ("875.500000", d.voucher(19).rate);
  EXPECT_EQ("912.250000", d.account(19).rate);
  // Every other invoice, in the plain blocks and in the rich one, keeps the voucher's rate on its
  // account.
  EXPECT_EQ(d.voucher(9).rate, d.account(9).rate);
  EXPECT_EQ(d.voucher(29).rate, d.account(29).rate);
  EXPECT_EQ(d.voucher(12).rate, d.account(12).rate);
}

// Over 100 vouchers, each invoice's account code is 1500000 plus its position, and the balance
// follows the account state.
TEST(DataSet, AccountsAddUp) {
  const DataSet d(5, 100, kCuit);
  for (size_t i = 0; i < 100; ++i) {
    // account() is only called for invoice positions.
    if (!d.is_invoice(i)) continue;
    SCOPED_TRACE(i);
    const Account a = d.account(i);
    EXPECT_EQ(1500000 + static_cast<int64_t>(i), a.code);
    // A fully cancelled account must show a zero balance; any other state shows the invoice total
    // plus the signed sum of its notes.
    if (a.state == "CanceladaTotal") {
      EXPECT_EQ(0, a.balance_cents);
    } else {
      EXPECT_EQ(a.total_cents + a.notes_total_cents, a.balance_cents);
    }
    // accepted_balance_cents is optional; when present it equals the balance less the retentions.
    if (a.accepted_balance_cents) {
      EXPECT_EQ(a.balance_cents - a.retention_cents, *a.accepted_balance_cents);
    }
  }
  // The accepted credit note of voucher 3 lowers the account of invoice 2.
  EXPECT_EQ(-d.voucher(3).total_cents, d.account(2).notes_total_cents);
}

// find must match on the whole identification: changing pos, type or the issuer CUIT alone must
// make it miss.
TEST(DataSet, FindsEveryVoucherByItsIdentificationOnly) {
  const DataSet d(9, 40, kCuit);
  for (size_t i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    VoucherId id = d.voucher(i).id;
    ASSERT_EQ(std::optional<size_t>(i), d.find(id));
    VoucherId near = id;
    // pos is moved by one, the nearest wrong point of sale.
    near.pos += 1;
    EXPECT_FALSE(d.find(near).has_value());
    near = id;
    near.type += 10;
    EXPECT_FALSE(d.find(near).has_value());
    near = id;
    // A different issuer CUIT, with every other field unchanged.
    near.cuit_emisor = "30000000007";
    EXPECT_FALSE(d.find(near).has_value());
  }
  VoucherId past = d.voucher(0).id;
  // Numbers run from 1 to 40 here, so 41 is one past the end and 0 one before the start; both must
  // miss.
  past.number = 41;
  EXPECT_FALSE(d.find(past).has_value());
  past.number = 0;
  EXPECT_FALSE(d.find(past).has_value());
}

// 2000 vouchers must draw more than 50 distinct counterpart companies, each with a CUIT whose
// check digit is right.
TEST(DataSet, CompaniesHaveValidCuits) {
  const DataSet d(11, 2000, kCuit);
  std::set<std::string> seen;
  for (size_t i = 0; i < 2000; ++i) {
    const Voucher v = d.voucher(i);
    // Only the counterparty is collected; the represented CUIT, kCuit, stays out of the set.
    seen.insert(v.represented_is_issuer ? v.receiver.cuit : v.issuer.cuit);
  }
  EXPECT_GT(seen.size(), 50u);
  for (const std::string& c : seen) EXPECT_TRUE(is_valid_cuit(c)) << c;
  // The first two CUITs differ only in the last digit: one passes the check digit and the other
  // fails; the ten-digit string is refused for its length.
  EXPECT_TRUE(is_valid_cuit("20111111112"));
  EXPECT_FALSE(is_valid_cuit("20111111113"));
  EXPECT_FALSE(is_valid_cuit("2011111111"));
}

// Amounts are int64 cents; format_amount writes two decimals and keeps the sign, e.g. 5 gives
// "0.05" and 625000000 gives "6250000.00".
TEST(DataSet, FormatsAmounts) {
  EXPECT_EQ("6250000.00", format_amount(625000000));
  EXPECT_EQ("0.05", format_amount(5));
  EXPECT_EQ("-100000.00", format_amount(-10000000));
}

// An empty data set yields no depositary accounts under either naming, while a single voucher is
// enough for all three.
TEST(DataSet, EmptySetHasNoDepositaryAccounts) {
  EXPECT_TRUE(DataSet(1, 0, kCuit).comitente_accounts().empty());
  EXPECT_TRUE(DataSet(1, 0, kCuit).agent_accounts().empty());
  EXPECT_EQ(3u, DataSet(1, 1, kCuit).comitente_accounts().size());
}

// The current contract's names for the same depositary accounts: the first
// two at one named agent, the third at another agent without name or
// denomination; every agent CUIT valid, every account id within the
// contract's 3 to 20 characters.
TEST(DataSet, AgentAccountsAreTheDepositaryAccountsByTheCurrentNames) {
  // Three seeds are checked, so the layout does not hinge on one random draw.
  for (uint64_t seed : {1u, 7u, 99u}) {
    SCOPED_TRACE(seed);
    const DataSet d(seed, kSmallSize, kCuit);
    const auto& k = d.comitente_accounts();
    const auto& a = d.agent_accounts();
    ASSERT_EQ(3u, a.size());
    for (size_t i = 0; i < 3; ++i) {
      // Each agent account id is the account and subaccount joined by "-", and its denomination is
      // the comitente's name.
      EXPECT_EQ(k[i].account + "-" + k[i].subaccount, a[i].id);
      EXPECT_EQ(k[i].name, a[i].denomination);
      EXPECT_TRUE(is_valid_cuit(a[i].agent_cuit)) << a[i].agent_cuit;
      EXPECT_NE(kCuit, a[i].agent_cuit);
      EXPECT_GE(a[i].id.size(), 3u);
      EXPECT_LE(a[i].id.size(), 20u);
    }
    // Accounts 0 and 1 share one agent; account 2 is held at a different agent.
    EXPECT_EQ(a[0].agent_cuit, a[1].agent_cuit);
    EXPECT_NE(a[0].agent_cuit, a[2].agent_cuit);
    EXPECT_EQ("AGENTE DE DEPOSITO COLECTIVO SA", a[0].agent_name);
    EXPECT_EQ("", a[2].agent_name);
    EXPECT_EQ("", a[2].denomination);
  }
}

// The transfer option follows the position within each block of ten: the notes at 3 and 7 have
// none, the invoices get ADC or SCA, and the account repeats its invoice's option.
TEST(DataSet, InvoicesCarryATransferOptionAndNotesNone) {
  const DataSet d(1, 20, kCuit);
  const char* const expected[10] = {"ADC", "SCA", "ADC", "", "ADC", "ADC", "ADC", "", "SCA", "ADC"};
  for (size_t i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    // i % 10 maps vouchers 10 to 19 onto the same pattern as 0 to 9.
    EXPECT_EQ(expected[i % 10], d.voucher(i).transfer_option);
    if (d.is_invoice(i)) {
      EXPECT_EQ(expected[i % 10], d.account(i).transfer_option);
    }
  }
}

// With pending notes only the sixth and seventh voucher of each block
// change: the invoice stays received and Modificable, its debit note waits
// (Recepcionado) and counts in the account's balance.
TEST(DataSet, PendingNotesWaitForTheReceiver) {
  // plain is the baseline with pending notes off; both sets use the same seed and CUIT, so they
  // are compared position by position.
  const DataSet plain(1, 30, "20000000001");
  DataSet pending(1, 30, "20000000001");
  pending.set_pending_notes(true);
  for (size_t i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    const Voucher a = plain.voucher(i), b = pending.voucher(i);
    // Positions 6 and 7 are the invoice and its debit note; both stay received, with no reject and
    // no acceptance day, and the represented company is the receiver.
    if (i % 10 == 6 || i % 10 == 7) {
      EXPECT_EQ("Recepcionado", b.state);
      EXPECT_FALSE(b.reject.has_value());
      EXPECT_FALSE(b.acceptance_day.has_value());
      EXPECT_FALSE(b.represented_is_issuer);
    } else {
      EXPECT_EQ(a.state, b.state);
    }
    if (!plain.is_invoice(i)) continue;
    const Account x = plain.account(i), y = pending.account(i);
    if (i % 10 == 6) {
      EXPECT_EQ("Modificable", y.state);
      // The balance is the invoice total plus the pending debit note at i + 1; for example, an
      // invoice of 1000 and a note of 200 give 1200.
      EXPECT_EQ(y.total_cents + pending.voucher(i + 1).total_cents, y.balance_cents);  // a debit note adds
    } else {
      // Every other account matches the plain set in both state and balance.
      EXPECT_EQ(x.state, y.state);
      EXPECT_EQ(x.balance_cents, y.balance_cents);
    }
  }
}

// Every history starts where the voucher or the account began and ends in
// its current state at its own fechaHoraEstado, times never going back.
TEST(DataSet, HistoriesEndInTheCurrentState) {
  // Both settings are checked, since pending notes change the states at positions 6 and 7.
  for (bool pending_notes : {false, true}) {
    DataSet d(3, 40, "20000000001");
    d.set_pending_notes(pending_notes);
    for (size_t i = 0; i < 40; ++i) {
      SCOPED_TRACE(i);
      // check requires the last entry to match the current state and timestamp, and the entries
      // never to go back in time.
      auto check = [](const std::vector<HistoryEntry>& h, const std::string& state, Day day, int second) {
        ASSERT_FALSE(h.empty());
        EXPECT_EQ(state, h.back().state);
        EXPECT_EQ(day, h.back().day);
        EXPECT_EQ(second, h.back().second);
        for (size_t k = 1; k < h.size(); ++k) {
          // Times are ordered as seconds counted from day zero: day 2 at second 10 is 172810,
          // which comes after day 1 at second 86000, which is 172400.
          EXPECT_LE(h[k - 1].day.number * 86400 + h[k - 1].second, h[k].day.number * 86400 + h[k].second);
        }
      };
      const Voucher v = d.voucher(i);
      const auto vh = d.voucher_history(i);
      // Voucher histories start at PendienteRecepcion; account histories start at Modificable.
      EXPECT_EQ("PendienteRecepcion", vh.front().state);
      check(vh, v.state, v.state_day, v.state_second);
      if (!d.is_invoice(i)) continue;
      const Account a = d.account(i);
      const auto ah = d.account_history(i);
      EXPECT_EQ("Modificable", ah.front().state);
      check(ah, a.state, a.state_day, a.state_second);
    }
  }
}

// A change in the ledger shows in the voucher, the account and both
// histories of the represented company only.
TEST(DataSet, LedgerChangesShowForTheirCompany) {
  // One ledger is shared by two sets with the same seed but different represented CUITs, to show
  // that changes are kept apart by CUIT.
  AccountLedger ledger;
  DataSet d(1, 10, "20000000001");
  d.use_ledger(&ledger);
  DataSet other(1, 10, "20111111112");
  other.use_ledger(&ledger);
  const int64_t at = 1716299920118LL;  // 2024-05-21T10:58:40.118-03:00
  VoucherChanges v;
  v.history.push_back({"Aceptado", at});
  v.expressly_accepted = true;
  // Stored under the represented CUIT and 1; the reads at index 1 below pick it up.
  ledger.store("20000000001", 1, v);
  AccountChanges a;
  a.history.push_back({"Aceptada", at});
  // Amounts are given as text; the test expects "100.50" to be read as 10050 cents and "1.5" as
  // 150.
  a.accepted_balance = "100.50";
  a.embargo = "1.5";
  ledger.store_account("20000000001", 1, a);

  EXPECT_EQ("Aceptado", d.voucher(1).state);
  EXPECT_EQ("Expresa", d.voucher(1).acceptance_type.value_or(""));
  // The stored time has milliseconds, yet the state time is expected with .000, so only whole
  // seconds are kept.
  EXPECT_EQ("2024-05-21T10:58:40.000-03:00", format_day_time(d.voucher(1).state_day, d.voucher(1).state_second));
  EXPECT_EQ("Aceptada", d.account(1).state);
  EXPECT_EQ(10050, d.account(1).accepted_balance_cents.value_or(0));
  EXPECT_EQ(150, d.account(1).embargo_cents.value_or(0));
  EXPECT_EQ("Aceptada", d.account_history(1).back().state);
  EXPECT_EQ("Aceptado", d.voucher_history(1).back().state);
  // other has a different CUIT, so it sees none of the stored changes and keeps its generated
  // states.
  EXPECT_EQ("Recepcionado", other.voucher(1).state);
  EXPECT_EQ("Modificable", other.account(1).state);
}

// parse_cents takes an optional sign, digits and a fraction; trailing zeros past two decimals are
// accepted, but a nonzero third decimal, a comma, a lone point or a lone sign is refused.
TEST(DataSet, ReadsAmountsToCents) {
  struct Case {
    const char* text;
    std::optional<int64_t> cents;
  };
  for (const Case& c : {Case{"12", 1200}, Case{"-3.5", -350}, Case{"1234.56", 123456}, Case{"+0.01", 1},
                        Case{"1.500", 150}, Case{"1.234", std::nullopt}, Case{"", std::nullopt},
                        Case{"1,5", std::nullopt}, Case{".", std::nullopt}, Case{"-", std::nullopt}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.cents, parse_cents(c.text));
  }
}

}  // namespace
}  // namespace afipsim
