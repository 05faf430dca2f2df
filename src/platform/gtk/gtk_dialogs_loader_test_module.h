// SPDX-License-Identifier: Apache-2.0
// A stand-in for the GTK dialog module, used by the loader's unit tests: it
// implements the module's C interface without GTK, records what it was given
// and answers as the test scripts it. The test reaches this state through
// dlsym("fake_dialogs_state") on the same loaded file as the loader.
#pragma once

#include <string>

struct FakeDialogsState {
  // Scripted behaviour.
  int abi_version = 1;
  int open_result = 1;
  int box_answer = 0;
  int form_answer = 0;
  unsigned long long form_cuit = 0;
  int form_year = 0, form_month = 0, form_day = 0;
  // Recorded calls.
  int open_calls = 0;
  int box_calls = 0;
  int form_calls = 0;
  int last_kind = -1;
  std::string last_title;
  std::string last_text;
  int last_year = 0, last_month = 0, last_day = 0;
};

using FakeDialogsStateFn = FakeDialogsState* (*)();
