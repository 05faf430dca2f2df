// SPDX-License-Identifier: Apache-2.0
// The C interface between the dialog loader and the GTK dialog module
// (vezorad-dialogs-gtk.so). The loader resolves these symbols with dlsym, so
// the names and signatures here are the whole contract between the two files.
//
// Every text is NUL-terminated UTF-8. CR LF in a box text is a line break;
// nothing else in a text is interpreted (no markup).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Raised whenever a signature below changes; the loader refuses a module of
// another version rather than call it with the wrong arguments.
#define VEZORAD_DIALOGS_ABI_VERSION 1

// Box kinds, numbered as the loader passes them.
#define VEZORAD_BOX_PLAIN 0
#define VEZORAD_BOX_WARNING 1
#define VEZORAD_BOX_QUESTION 2
#define VEZORAD_BOX_STOP 3

typedef int (*vezorad_dialogs_abi_version_fn)(void);
typedef int (*vezorad_dialogs_open_fn)(void);
typedef int (*vezorad_dialogs_show_box_fn)(int kind, const char* title, const char* text);
typedef int (*vezorad_dialogs_show_cuit_form_fn)(const char* title, int year, int month, int day,
                                                 unsigned long long* cuit, int* out_year,
                                                 int* out_month, int* out_day);

// Returns VEZORAD_DIALOGS_ABI_VERSION.
int vezorad_dialogs_abi_version(void);
// Connects to the display. Returns 1 when dialogs can be shown, 0 when not
// (no display, or it refused the connection). Called once before any dialog.
int vezorad_dialogs_open(void);
// Shows one modal box and waits for its answer. Returns 1 only for a question
// answered Yes; 0 for every other answer and every other kind.
int vezorad_dialogs_show_box(int kind, const char* title, const char* text);
// Shows the CUIT input form with the date picker at year-month-day. Returns 1
// and fills the outputs when confirmed with Ok; 0 when cancelled or closed.
int vezorad_dialogs_show_cuit_form(const char* title, int year, int month, int day,
                                   unsigned long long* cuit, int* out_year, int* out_month,
                                   int* out_day);

#ifdef __cplusplus
}
#endif
