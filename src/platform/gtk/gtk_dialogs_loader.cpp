// SPDX-License-Identifier: Apache-2.0
#include "platform/gtk/gtk_dialogs_loader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/gtk/dialogs_module_abi.h"
#include "util/codepage.h"

namespace vezorad::platform {
namespace {

constexpr const char* kModuleFileName = "vezorad-dialogs-gtk.so";

// The module's full path: the program file's folder plus the module name.
// `program_path` is in the program's code page; the result is a system path.
std::string ModulePath(const std::string& program_path) {
  const std::string utf8 = Cp1252ToUtf8(program_path);
  const auto slash = utf8.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : utf8.substr(0, slash);
  return (folder.empty() ? std::string("/") : folder + "/") + kModuleFileName;
}

bool EnvSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

bool DisplayPresent() { return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY"); }

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Dialogs shown by the GTK module, opened on the first box or form. Once the
// module fails to load or to reach the display, every later dialog goes to the
// fallback without trying again, so a run never mixes a half-working desktop
// with the console.
class GtkDialogs final : public Dialogs {
 public:
  GtkDialogs(std::string program_path, Dialogs& fallback)
      : program_path_(std::move(program_path)), fallback_(fallback) {}

  bool ShowBox(BoxKind kind, std::string_view title, std::string_view text) override {
    if (!EnsureLoaded()) return fallback_.ShowBox(kind, title, text);
    const std::string title_utf8 = Cp1252ToUtf8(title);
    const std::string text_utf8 = Cp1252ToUtf8(text);
    const int answer = show_box_(KindNumber(kind), title_utf8.c_str(), text_utf8.c_str());
    return kind == BoxKind::kQuestion && answer == 1;
  }

  std::optional<CuitForm> ShowCuitForm(std::string_view title, FormDate today) override {
    if (!EnsureLoaded()) return fallback_.ShowCuitForm(title, today);
    const std::string title_utf8 = Cp1252ToUtf8(title);
    unsigned long long cuit = 0;
    int year = 0, month = 0, day = 0;
    if (show_form_(title_utf8.c_str(), today.year, today.month, today.day, &cuit, &year, &month,
                   &day) != 1) {
      return std::nullopt;
    }
    CuitForm form;
    form.cuit = cuit;
    form.date = FormDate{year, month, day};
    return form;
  }

 private:
  enum class State { kUntried, kLoaded, kFailed };

  static int KindNumber(BoxKind kind) {
    switch (kind) {
      case BoxKind::kPlain: return VEZORAD_BOX_PLAIN;
      case BoxKind::kWarning: return VEZORAD_BOX_WARNING;
      case BoxKind::kQuestion: return VEZORAD_BOX_QUESTION;
      case BoxKind::kStop: return VEZORAD_BOX_STOP;
    }
    return VEZORAD_BOX_PLAIN;
  }

  bool EnsureLoaded() {
    if (state_ == State::kUntried) state_ = Load() ? State::kLoaded : State::kFailed;
    return state_ == State::kLoaded;
  }

  // Opens the module and the display. The module stays loaded for the life of
  // the process once it is in use: GTK cannot be unloaded safely.
  bool Load() {
    if (!DisplayPresent()) return false;
    void* handle = ::dlopen(ModulePath(program_path_).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return false;
    auto version = reinterpret_cast<vezorad_dialogs_abi_version_fn>(
        ::dlsym(handle, "vezorad_dialogs_abi_version"));
    auto open = reinterpret_cast<vezorad_dialogs_open_fn>(::dlsym(handle, "vezorad_dialogs_open"));
    show_box_ = reinterpret_cast<vezorad_dialogs_show_box_fn>(
        ::dlsym(handle, "vezorad_dialogs_show_box"));
    show_form_ = reinterpret_cast<vezorad_dialogs_show_cuit_form_fn>(
        ::dlsym(handle, "vezorad_dialogs_show_cuit_form"));
    if (version == nullptr || open == nullptr || show_box_ == nullptr || show_form_ == nullptr ||
        version() != VEZORAD_DIALOGS_ABI_VERSION || open() != 1) {
      // Nothing of the module has been used beyond its own set-up; GTK may
      // have been initialised partly, so it is left mapped rather than closed.
      return false;
    }
    return true;
  }

  std::string program_path_;
  Dialogs& fallback_;
  State state_ = State::kUntried;
  vezorad_dialogs_show_box_fn show_box_ = nullptr;
  vezorad_dialogs_show_cuit_form_fn show_form_ = nullptr;
};

}  // namespace

bool GtkDialogsAvailable(const std::string& program_path) {
  return DisplayPresent() && IsRegularFile(ModulePath(program_path));
}

std::unique_ptr<Dialogs> MakeGtkDialogs(const std::string& program_path, Dialogs& fallback) {
  return std::make_unique<GtkDialogs>(program_path, fallback);
}

}  // namespace vezorad::platform
