// SPDX-License-Identifier: Apache-2.0
// The GTK 3 dialog module, vezorad-dialogs-gtk.so. Only the loader opens it,
// with dlopen, so GTK is mapped into a run only once a dialog is shown. It
// exports the C functions of dialogs_module_abi.h and nothing else.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/dialogs_module_abi.h"

#define VEZORAD_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Longest a box grows before its text scrolls, as a share of the work area,
// and the fallback when the monitor cannot be asked.
constexpr double kMaxTextHeightShare = 0.6;
constexpr int kFallbackMaxTextHeight = 480;
// Width, in characters, at which a long line wraps.
constexpr int kWrapChars = 80;

// GTK wants valid UTF-8 and a plain LF as line break; CR LF becomes LF, every
// other character stays as it is.
std::string DisplayText(const char* text) {
  std::string out;
  if (text == nullptr) return out;
  const std::size_t size = std::strlen(text);
  out.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    if (text[i] == '\r' && i + 1 < size && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  if (!g_utf8_validate(out.c_str(), static_cast<gssize>(out.size()), nullptr)) {
    gchar* valid = g_utf8_make_valid(out.c_str(), static_cast<gssize>(out.size()));
    out = valid;
    g_free(valid);
  }
  return out;
}

int MaxTextHeight() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display != nullptr ? gdk_display_get_primary_monitor(display) : nullptr;
  if (monitor == nullptr && display != nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return kFallbackMaxTextHeight;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  const int height = static_cast<int>(area.height * kMaxTextHeightShare);
  return height > 100 ? height : kFallbackMaxTextHeight;
}

// Every window of ours: modal, without owner, above other windows, centred.
// Buttons sit at the bottom as in a message box, never in a header bar.
GtkWidget* NewDialog(const char* title) {
  GtkWidget* dialog = GTK_WIDGET(g_object_new(GTK_TYPE_DIALOG, "use-header-bar", FALSE, nullptr));
  GtkWindow* window = GTK_WINDOW(dialog);
  gtk_window_set_title(window, title != nullptr ? title : "");
  gtk_window_set_modal(window, TRUE);
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_skip_taskbar_hint(window, FALSE);
  return dialog;
}

// ------------------------------------------------------------ widget trace
//
// When VEZORAD_DIALOGS_TRACE names a file, every dialog, once on screen,
// appends what its widgets hold, read back from the widgets themselves: the
// title, icons, label texts, entries, calendars and buttons, one per line,
// then an empty line. CR, LF and backslash are written as \r, \n and \\ so a
// text stays on one line. The desktop tests compare this with what the
// program asked to show; it holds nothing that the dialog does not show.

void AppendEscaped(std::string& out, const char* text) {
  for (const char* c = text != nullptr ? text : ""; *c != '\0'; ++c) {
    switch (*c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\\': out += "\\\\"; break;
      default: out.push_back(*c);
    }
  }
}

// A button's text as shown: the mnemonic underscore is not drawn.
std::string ShownButtonText(const char* label) {
  std::string out;
  for (const char* c = label != nullptr ? label : ""; *c != '\0'; ++c) {
    if (*c == '_' && c[1] != '\0') ++c;
    out.push_back(*c);
  }
  return out;
}

void TraceWidget(GtkWidget* widget, gpointer data) {
  std::string& out = *static_cast<std::string*>(data);
  if (!gtk_widget_get_visible(widget)) return;
  if (GTK_IS_BUTTON(widget)) {
    out += "button=" + ShownButtonText(gtk_button_get_label(GTK_BUTTON(widget))) + "\n";
    return;
  }
  if (GTK_IS_IMAGE(widget)) {
    const gchar* icon = nullptr;
    gtk_image_get_icon_name(GTK_IMAGE(widget), &icon, nullptr);
    out += "icon=";
    AppendEscaped(out, icon);
    out += "\n";
  } else if (GTK_IS_LABEL(widget)) {
    out += gtk_label_get_use_markup(GTK_LABEL(widget)) ? "markup=" : "label=";
    AppendEscaped(out, gtk_label_get_text(GTK_LABEL(widget)));
    out += "\n";
  } else if (GTK_IS_ENTRY(widget)) {
    out += "entry=";
    AppendEscaped(out, gtk_entry_get_text(GTK_ENTRY(widget)));
    out += " max=" + std::to_string(gtk_entry_get_max_length(GTK_ENTRY(widget))) + "\n";
  } else if (GTK_IS_CALENDAR(widget)) {
    guint year = 0, month = 0, day = 0;
    gtk_calendar_get_date(GTK_CALENDAR(widget), &year, &month, &day);
    char date[32];
    std::snprintf(date, sizeof date, "%04u-%02u-%02u", year, month + 1, day);
    out += std::string("calendar=") + date + "\n";
  }
  if (GTK_IS_GRID(widget)) {
    // A grid lists its children newest first; the trace reads it row by row.
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    std::vector<std::pair<std::pair<int, int>, GtkWidget*>> cells;
    for (GList* item = children; item != nullptr; item = item->next) {
      GtkWidget* child = GTK_WIDGET(item->data);
      int top = 0, left = 0;
      gtk_container_child_get(GTK_CONTAINER(widget), child, "top-attach", &top, "left-attach",
                              &left, nullptr);
      cells.push_back({{top, left}, child});
    }
    g_list_free(children);
    std::sort(cells.begin(), cells.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& cell : cells) TraceWidget(cell.second, data);
  } else if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(GTK_CONTAINER(widget), TraceWidget, data);
  }
}

void TraceDialog(GtkWidget* dialog) {
  const char* path = std::getenv("VEZORAD_DIALOGS_TRACE");
  if (path == nullptr || path[0] == '\0') return;
  std::string out = "title=";
  AppendEscaped(out, gtk_window_get_title(GTK_WINDOW(dialog)));
  out += gtk_window_get_modal(GTK_WINDOW(dialog)) ? "\nmodal=yes\n" : "\nmodal=no\n";
  gtk_container_forall(GTK_CONTAINER(dialog), TraceWidget, &out);
  out += "\n";
  if (FILE* file = std::fopen(path, "a")) {
    std::fwrite(out.data(), 1, out.size(), file);
    std::fclose(file);
  }
}

// Runs the dialog until answered, then removes it from the screen before
// returning, so a following box never appears over a stale one.
int RunAndDestroy(GtkWidget* dialog) {
  gtk_widget_show_all(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
  TraceDialog(dialog);
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
  return response;
}

const char* IconName(int kind) {
  switch (kind) {
    case VEZORAD_BOX_WARNING: return "dialog-warning";
    case VEZORAD_BOX_QUESTION: return "dialog-question";
    case VEZORAD_BOX_STOP: return "dialog-error";
    default: return nullptr;
  }
}

bool OnlyDigits(const gchar* text, gint length) {
  for (gint i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// Keeps the CUIT entry numeric: an insertion holding anything but digits is
// refused whole (typed or pasted), as a numeric field of the desktop does.
void OnCuitInsert(GtkEditable* editable, const gchar* text, gint length, gint* /*position*/,
                  gpointer /*data*/) {
  if (length < 0) length = static_cast<gint>(std::strlen(text));
  if (!OnlyDigits(text, length)) {
    g_signal_stop_emission_by_name(editable, "insert-text");
    gtk_widget_error_bell(GTK_WIDGET(editable));
  }
}

GtkWidget* RowLabel(const char* text) {
  GtkWidget* label = gtk_label_new(text);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  gtk_widget_set_valign(label, GTK_ALIGN_START);
  return label;
}

}  // namespace

VEZORAD_EXPORT int vezorad_dialogs_abi_version(void) { return VEZORAD_DIALOGS_ABI_VERSION; }

VEZORAD_EXPORT int vezorad_dialogs_open(void) {
  // GTK would otherwise switch the whole process to the user's locale, and
  // every later number the program formats or reads (a decimal comma under
  // es_AR) would change because a box had been shown.
  gtk_disable_setlocale();
  return gtk_init_check(nullptr, nullptr) ? 1 : 0;
}

VEZORAD_EXPORT int vezorad_dialogs_show_box(int kind, const char* title, const char* text) {
  GtkWidget* dialog = NewDialog(title);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(row), 12);
  if (const char* icon = IconName(kind)) {
    GtkWidget* image = gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(image, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
  }

  // Plain text only: gtk_label_set_text never reads markup, so "<b>" or "&"
  // show as those characters.
  const std::string shown = DisplayText(text);
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_text(GTK_LABEL(label), shown.c_str());
  gtk_label_set_use_markup(GTK_LABEL(label), FALSE);
  gtk_label_set_use_underline(GTK_LABEL(label), FALSE);
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_max_width_chars(GTK_LABEL(label), kWrapChars);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
  gtk_widget_set_can_focus(label, FALSE);

  // A long text scrolls inside the box instead of growing it past the screen.
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(scroller), TRUE);
  gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
  gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller), MaxTextHeight());
  gtk_container_add(GTK_CONTAINER(scroller), label);
  gtk_box_pack_start(GTK_BOX(row), scroller, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), row, TRUE, TRUE, 0);

  if (kind == VEZORAD_BOX_QUESTION) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), "_Yes", GTK_RESPONSE_YES);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "_No", GTK_RESPONSE_NO);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
  } else {
    gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  }
  GtkWidget* focus = gtk_dialog_get_widget_for_response(
      GTK_DIALOG(dialog), kind == VEZORAD_BOX_QUESTION ? GTK_RESPONSE_YES : GTK_RESPONSE_OK);
  gtk_widget_grab_focus(focus);

  const int response = RunAndDestroy(dialog);
  // Closing a question by its frame (or Escape) is not a Yes.
  return kind == VEZORAD_BOX_QUESTION && response == GTK_RESPONSE_YES ? 1 : 0;
}

VEZORAD_EXPORT int vezorad_dialogs_show_cuit_form(const char* title, int year, int month, int day,
                                                  unsigned long long* cuit, int* out_year,
                                                  int* out_month, int* out_day) {
  GtkWidget* dialog = NewDialog(title);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);

  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 8);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
  gtk_container_set_border_width(GTK_CONTAINER(grid), 12);

  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_max_length(GTK_ENTRY(entry), 11);
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 13);
  gtk_entry_set_input_purpose(GTK_ENTRY(entry), GTK_INPUT_PURPOSE_DIGITS);
  gtk_entry_set_text(GTK_ENTRY(entry), "0");
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  g_signal_connect(entry, "insert-text", G_CALLBACK(OnCuitInsert), nullptr);

  GtkWidget* calendar = gtk_calendar_new();
  // GtkCalendar counts months from 0.
  gtk_calendar_select_month(GTK_CALENDAR(calendar), static_cast<guint>(month - 1),
                            static_cast<guint>(year));
  gtk_calendar_select_day(GTK_CALENDAR(calendar), static_cast<guint>(day));

  gtk_grid_attach(GTK_GRID(grid), RowLabel("CUIT"), 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), entry, 1, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), RowLabel("FECHA"), 0, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), calendar, 1, 1, 1, 1);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), grid, TRUE, TRUE,
                     0);

  gtk_dialog_add_button(GTK_DIALOG(dialog), "_Ok", GTK_RESPONSE_OK);
  gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  gtk_widget_grab_focus(entry);

  // Read the answers before the widgets go away.
  gtk_widget_show_all(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
  TraceDialog(dialog);
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  int confirmed = 0;
  if (response == GTK_RESPONSE_OK) {
    const gchar* digits = gtk_entry_get_text(GTK_ENTRY(entry));
    unsigned long long value = 0;
    for (const gchar* c = digits; *c >= '0' && *c <= '9'; ++c) value = value * 10 + (*c - '0');
    guint chosen_year = 0, chosen_month = 0, chosen_day = 0;
    gtk_calendar_get_date(GTK_CALENDAR(calendar), &chosen_year, &chosen_month, &chosen_day);
    *cuit = value;
    *out_year = static_cast<int>(chosen_year);
    *out_month = static_cast<int>(chosen_month) + 1;
    *out_day = static_cast<int>(chosen_day);
    confirmed = 1;
  }
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
  return confirmed;
}
