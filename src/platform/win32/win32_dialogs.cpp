// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/win32_dialogs.h"

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "platform/win32/wide_text.h"

namespace vezorad::platform {
namespace {

// ------------------------------------------------------------ the form

// Control identifiers of the form (IDOK and IDCANCEL are the buttons).
constexpr WORD kCuitEditId = 101;
constexpr WORD kDatePickerId = 102;
constexpr WORD kCuitLabelId = 103;
constexpr WORD kDateLabelId = 104;
constexpr int kCuitDigits = 11;

// The day/month/year order the program's own dates use, whatever the
// machine's short date format.
constexpr wchar_t kDateFormat[] = L"dd/MM/yyyy";

// What the form's dialog procedure reads and fills.
struct FormState {
  FormDate today;
  CuitForm answer;
  WNDPROC edit_proc = nullptr;  // the edit's own procedure, under ours
};

// A DLGTEMPLATE and its items, laid out as DialogBoxIndirectParamW reads
// them: WORD-sized fields, each item starting on a DWORD boundary.
class TemplateWriter {
 public:
  void Word(WORD value) { words_.push_back(value); }
  void Dword(DWORD value) {
    Word(LOWORD(value));
    Word(HIWORD(value));
  }
  void Text(const std::wstring& text) {
    for (wchar_t c : text) Word(static_cast<WORD>(c));
    Word(0);
  }
  void AlignDword() {
    if (words_.size() % 2 != 0) Word(0);
  }

  void Header(const std::wstring& title, DWORD style, DWORD ex_style, WORD items, short cx,
              short cy) {
    Dword(style);
    Dword(ex_style);
    Word(items);
    Word(0);  // x, y: DS_CENTER places the form
    Word(0);
    Word(static_cast<WORD>(cx));
    Word(static_cast<WORD>(cy));
    Word(0);  // no menu
    Word(0);  // the standard dialog class
    Text(title);
    Word(8);  // DS_SETFONT: point size, then the face
    Text(L"MS Shell Dlg");
  }

  // One control of a predefined class (0x0080 button, 0x0081 edit, 0x0082
  // static) or, with `class_name`, of a registered class.
  void Item(WORD atom, const wchar_t* class_name, const std::wstring& text, DWORD style, short x,
            short y, short cx, short cy, WORD id) {
    AlignDword();
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);
    Word(static_cast<WORD>(x));
    Word(static_cast<WORD>(y));
    Word(static_cast<WORD>(cx));
    Word(static_cast<WORD>(cy));
    Word(id);
    if (class_name != nullptr) {
      Text(class_name);
    } else {
      Word(0xFFFF);
      Word(atom);
    }
    Text(text);
    Word(0);  // no creation data
  }

  // The finished template; operator new's alignment is more than the
  // DWORD the first field needs.
  std::vector<WORD> Take() {
    AlignDword();
    return std::move(words_);
  }

 private:
  std::vector<WORD> words_;
};

// The form, in dialog units: two rows of label and control, the buttons
// below them on the right.
std::vector<WORD> FormTemplate(const std::wstring& title) {
  constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082;
  TemplateWriter writer;
  writer.Header(title,
                WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT |
                    DS_SETFOREGROUND,
                WS_EX_TOPMOST, 6, 170, 68);
  writer.Item(kStatic, nullptr, L"CUIT", SS_LEFT | SS_NOPREFIX, 8, 10, 34, 9, kCuitLabelId);
  writer.Item(kEdit, nullptr, L"0", ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 46, 8,
              76, 13, kCuitEditId);
  writer.Item(kStatic, nullptr, L"FECHA", SS_LEFT | SS_NOPREFIX, 8, 28, 34, 9, kDateLabelId);
  writer.Item(0, DATETIMEPICK_CLASSW, L"", DTS_SHORTDATEFORMAT | WS_TABSTOP, 46, 26, 76, 13,
              kDatePickerId);
  writer.Item(kButton, nullptr, L"&Ok", BS_DEFPUSHBUTTON | WS_TABSTOP, 62, 48, 48, 14, IDOK);
  writer.Item(kButton, nullptr, L"&Cancel", BS_PUSHBUTTON | WS_TABSTOP, 114, 48, 48, 14,
              IDCANCEL);
  return writer.Take();
}

bool AllDigits(const wchar_t* text) {
  for (; *text != L'\0'; ++text) {
    if (*text < L'0' || *text > L'9') return false;
  }
  return true;
}

// ES_NUMBER stops typed non-digits only; a paste holding anything but
// digits is refused whole here, as a typed one is.
LRESULT CALLBACK CuitEditProc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto* state =
      reinterpret_cast<const FormState*>(::GetWindowLongPtrW(::GetParent(edit), DWLP_USER));
  if (message == WM_PASTE && ::OpenClipboard(edit)) {
    bool digits = true;
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
      if (const auto* text = static_cast<const wchar_t*>(::GlobalLock(data))) {
        digits = AllDigits(text);
        ::GlobalUnlock(data);
      }
    }
    ::CloseClipboard();
    if (!digits) {
      ::MessageBeep(MB_OK);
      return 0;
    }
  }
  return ::CallWindowProcW(state->edit_proc, edit, message, wparam, lparam);
}

void InitForm(HWND dialog, FormState& state) {
  ::SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&state));
  HWND edit = ::GetDlgItem(dialog, kCuitEditId);
  ::SendMessageW(edit, EM_LIMITTEXT, kCuitDigits, 0);
  state.edit_proc = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CuitEditProc)));

  HWND picker = ::GetDlgItem(dialog, kDatePickerId);
  ::SendMessageW(picker, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(kDateFormat));
  SYSTEMTIME start{};
  start.wYear = static_cast<WORD>(state.today.year);
  start.wMonth = static_cast<WORD>(state.today.month);
  start.wDay = static_cast<WORD>(state.today.day);
  ::SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&start));

  // Kept above other windows even where the template's extended style is
  // not honoured; brought forward, as the program has no window of its own.
  ::SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ::SetForegroundWindow(dialog);
  ::SetFocus(edit);
  ::SendMessageW(edit, EM_SETSEL, 0, -1);
}

void ReadForm(HWND dialog, FormState& state) {
  wchar_t digits[kCuitDigits + 2] = {};
  ::GetDlgItemTextW(dialog, kCuitEditId, digits, kCuitDigits + 2);
  state.answer.cuit = CuitFromText(digits);
  SYSTEMTIME chosen{};
  if (::SendMessageW(::GetDlgItem(dialog, kDatePickerId), DTM_GETSYSTEMTIME, 0,
                     reinterpret_cast<LPARAM>(&chosen)) == GDT_VALID) {
    state.answer.date = FormDate{chosen.wYear, chosen.wMonth, chosen.wDay};
  } else {
    state.answer.date = state.today;
  }
}

INT_PTR CALLBACK FormProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      InitForm(dialog, *reinterpret_cast<FormState*>(lparam));
      return FALSE;  // the focus is set: the edit, its text selected
    case WM_COMMAND:
      // Escape and the close button arrive as IDCANCEL too.
      if (LOWORD(wparam) == IDOK) {
        auto* state = reinterpret_cast<FormState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
        ReadForm(dialog, *state);
        ::EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        ::EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

unsigned BoxStyle(BoxKind kind) {
  unsigned style = MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST;
  switch (kind) {
    case BoxKind::kPlain: return style | MB_OK;
    case BoxKind::kWarning: return style | MB_OK | MB_ICONWARNING;
    case BoxKind::kQuestion: return style | MB_YESNO | MB_ICONQUESTION;
    case BoxKind::kStop: return style | MB_OK | MB_ICONSTOP;
  }
  return style | MB_OK;
}

bool IsYes(BoxKind kind, int result) { return kind == BoxKind::kQuestion && result == IDYES; }

std::uint64_t CuitFromText(std::wstring_view text) {
  std::uint64_t value = 0;
  int digits = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') continue;
    if (++digits > 19) break;
    value = value * 10 + static_cast<std::uint64_t>(c - L'0');
  }
  return value;
}

bool Win32Dialogs::ShowBox(BoxKind kind, std::string_view title, std::string_view text) {
  const std::wstring wide_title = Cp1252ToWide(title);
  const std::wstring wide_text = Cp1252ToWide(text);
  return IsYes(kind, ::MessageBoxW(nullptr, wide_text.c_str(), wide_title.c_str(), BoxStyle(kind)));
}

std::optional<CuitForm> Win32Dialogs::ShowCuitForm(std::string_view title, FormDate today) {
  INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_DATE_CLASSES};
  ::InitCommonControlsEx(&classes);
  const std::vector<WORD> form = FormTemplate(Cp1252ToWide(title));
  FormState state;
  state.today = today;
  const INT_PTR result = ::DialogBoxIndirectParamW(
      ::GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(form.data()), nullptr,
      &FormProc, reinterpret_cast<LPARAM>(&state));
  if (result != IDOK) return std::nullopt;
  return state.answer;
}

}  // namespace vezorad::platform
