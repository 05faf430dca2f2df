// SPDX-License-Identifier: Apache-2.0
#include "sim_options.h"

#include <gtest/gtest.h>

namespace afipsim {
namespace {

// The first call passes only --pki, so every other field must hold its default. The later calls
// reuse o and error.
TEST(SimOptions, DefaultsAndFullLine) {
  std::string error;
  auto o = parse_options({"--pki", "/p"}, error);
  ASSERT_TRUE(o.has_value()) << error;
  EXPECT_EQ("/p", o->pki_dir);
  EXPECT_EQ(0, o->port);
  EXPECT_EQ(10u, o->size);
  EXPECT_EQ(1u, o->seed);
  EXPECT_TRUE(o->replay_check);
  EXPECT_DOUBLE_EQ(10.0, o->replay_lapse_minutes);
  EXPECT_EQ("20000000001", o->cuit);
  EXPECT_DOUBLE_EQ(12.0, o->ticket_hours);
  EXPECT_EQ(FaultKind::none, o->fault.kind);
  EXPECT_EQ(Contract::v1, o->contract);
  EXPECT_EQ(100u, o->page_size);
  EXPECT_FALSE(o->endless_pages);
  EXPECT_FALSE(o->pending_notes);
  EXPECT_TRUE(o->apply_then_drop.empty());

  // Sets every value option at once. "slow:3" must come back as kind slow with its target forced
  // to any.
  o = parse_options({"--pki", "/p", "--port", "8443", "--data-seed", "42", "--data-size", "100000", "--log", "l.jsonl",
                     "--control", "c", "--fault", "slow:3", "--no-replay-check", "--cuit", "30111111118",
                     "--ticket-hours", "0.5", "--replay-lapse", "0.05", "--contract", "v2", "--page-size", "1",
                     "--endless-pages"},
                    error);
  ASSERT_TRUE(o.has_value()) << error;
  EXPECT_EQ(8443, o->port);
  EXPECT_EQ(42u, o->seed);
  EXPECT_EQ(100000u, o->size);
  EXPECT_EQ("l.jsonl", o->log_file);
  EXPECT_EQ("c", o->control_file);
  EXPECT_EQ(FaultKind::slow, o->fault.kind);
  EXPECT_EQ(Target::any, o->fault.target);
  EXPECT_FALSE(o->replay_check);
  EXPECT_DOUBLE_EQ(0.05, o->replay_lapse_minutes);
  EXPECT_EQ("30111111118", o->cuit);
  EXPECT_DOUBLE_EQ(0.5, o->ticket_hours);
  EXPECT_EQ(Contract::v2, o->contract);
  EXPECT_EQ(1u, o->page_size);
  EXPECT_TRUE(o->endless_pages);

  // A repeated --apply-then-drop accumulates its operations in command-line order.
  o = parse_options({"--pki", "/p", "--pending-notes", "--apply-then-drop", "aceptarFECred", "--apply-then-drop",
                     "rechazarNotaDC"},
                    error);
  ASSERT_TRUE(o.has_value()) << error;
  EXPECT_TRUE(o->pending_notes);
  EXPECT_EQ((std::vector<std::string>{"aceptarFECred", "rechazarNotaDC"}), o->apply_then_drop);

  // The largest page size, 1000000, is accepted. It is accepted even with contract v1, because the
  // parser does not tie the page size to the contract.
  o = parse_options({"--pki", "/p", "--contract", "v1", "--page-size", "1000000"}, error);
  ASSERT_TRUE(o.has_value()) << error;
  EXPECT_EQ(Contract::v1, o->contract);
  EXPECT_EQ(1000000u, o->page_size);
}

// Each line must fail and leave a non-empty error. The empty list fails only because --pki is
// missing. The "V2" case shows that the contract name is case-sensitive.
TEST(SimOptions, RefusesNearMisses) {
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"--pki"},
      {"--pki", "/p", "--port", "70000"},
      {"--pki", "/p", "--port", "-1"},
      {"--pki", "/p", "--data-size", "big"},
      {"--pki", "/p", "--fault", "loud"},
      {"--pki", "/p", "--apply-then-drop"},
      {"--pki", "/p", "--apply-then-drop", ""},
      {"--pki", "/p", "--apply-then-drop", "aceptarFECredRequest/"},
      {"--pki", "/p", "--cuit", "2000000000"},
      {"--pki", "/p", "--ticket-hours", "0"},
      {"--pki", "/p", "--ticket-hours", "1h"},
      {"--pki", "/p", "--replay-lapse"},
      {"--pki", "/p", "--replay-lapse", "0"},
      {"--pki", "/p", "--replay-lapse", "-2"},
      {"--pki", "/p", "--replay-lapse", "2m"},
      {"--pki", "/p", "--replay-lapse", "1441"},
      {"--pki", "/p", "--verbose"},
      {"--pki", "/p", "--contract"},
      {"--pki", "/p", "--contract", "v3"},
      {"--pki", "/p", "--contract", "V2"},
      {"--pki", "/p", "--page-size", "0"},
      {"--pki", "/p", "--page-size", "-5"},
      {"--pki", "/p", "--page-size", "1000001"},
      {"--pki", "/p", "--page-size", "ten"},
  };
  for (const auto& args : bad) {
    std::string joined;
    // The joined arguments label each case in failure output.
    for (const auto& a : args) joined += a + " ";
    SCOPED_TRACE(joined);
    std::string error;
    EXPECT_FALSE(parse_options(args, error).has_value());
    EXPECT_FALSE(error.empty());
  }
  // error starts as "x" to prove that --help clears it rather than leaving it untouched.
  std::string error = "x";
  EXPECT_FALSE(parse_options({"--help"}, error).has_value());
  EXPECT_TRUE(error.empty());
}

}  // namespace
}  // namespace afipsim
