// SPDX-License-Identifier: Apache-2.0
#include "platform/gtk/gtk_dialogs_loader_test_module.h"

#include "platform/gtk/dialogs_module_abi.h"

namespace {
// The test and the loader reach this same object, because opening the already loaded file returns
// the same instance.
FakeDialogsState state;
}  // namespace

// Exported with C linkage so the test can find it by its plain name through dlsym.
extern "C" FakeDialogsState* fake_dialogs_state() { return &state; }

extern "C" int vezorad_dialogs_abi_version(void) { return state.abi_version; }

extern "C" int vezorad_dialogs_open(void) {
  ++state.open_calls;
  return state.open_result;
}

// Copies title and text into the state, so tests can compare the exact bytes the loader sent after
// the call returns.
extern "C" int vezorad_dialogs_show_box(int kind, const char* title, const char* text) {
  ++state.box_calls;
  state.last_kind = kind;
  state.last_title = title;
  state.last_text = text;
  return state.box_answer;
}

extern "C" int vezorad_dialogs_show_cuit_form(const char* title, int year, int month, int day,
                                              unsigned long long* cuit, int* out_year,
                                              int* out_month, int* out_day) {
  ++state.form_calls;
  state.last_title = title;
  state.last_year = year;
  state.last_month = month;
  state.last_day = day;
  // Any answer other than 1 leaves the out parameters untouched and reports a cancel.
  if (state.form_answer != 1) return 0;
  *cuit = state.form_cuit;
  *out_year = state.form_year;
  *out_month = state.form_month;
  *out_day = state.form_day;
  return 1;
}
