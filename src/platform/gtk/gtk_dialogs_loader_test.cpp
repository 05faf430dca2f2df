// SPDX-License-Identifier: Apache-2.0
#include "platform/gtk/gtk_dialogs_loader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/fake/fake_platform.h"
#include "platform/gtk/dialogs_module_abi.h"
#include "platform/gtk/gtk_dialogs_loader_test_module.h"

// FAKE_MODULE_DIR: folder holding the stand-in module under the real module's
// file name, so a "program" placed there finds it as the program finds the
// GTK module beside itself.

namespace vezorad::platform {
namespace {

// Tests that need the module to load put the program path in this folder, so the loader's lookup
// beside the program finds the fake module file.
const std::string kModuleFolder = FAKE_MODULE_DIR;
const std::string kProgramBesideModule = kModuleFolder + "/vezorad";

// Sets or clears an environment variable for one test and restores it after.
class ScopedEnv {
 public:
  // Saves any current value before changing it. A null value unsets the variable, which the cases
  // use to model an absent display, as distinct from a variable that is set but empty.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Puts back the saved value, or unsets the variable if it was unset at construction, so one
  // test's display settings do not carry into the next.
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  // Empty when the variable was unset at construction, so the destructor can tell that case from a
  // variable holding an empty value.
  std::optional<std::string> old_;
};

// The stand-in module's state, reached through the same loaded file the
// loader opens (dlopen hands both the same instance).
FakeDialogsState& ModuleState() {
  // Opened once and cached in a function-local static. Opening the same path hands back the
  // instance the loader uses, so this pointer reaches the very state the loader's calls update.
  static FakeDialogsState* state = [] {
    void* handle = ::dlopen((kModuleFolder + "/vezorad-dialogs-gtk.so").c_str(),
                            RTLD_NOW | RTLD_LOCAL);
    // These are EXPECT rather than ASSERT checks because a gtest fatal assertion may only sit in a
    // function returning void, and this lambda returns a pointer.
    EXPECT_NE(handle, nullptr) << ::dlerror();
    auto get = reinterpret_cast<FakeDialogsStateFn>(::dlsym(handle, "fake_dialogs_state"));
    EXPECT_NE(get, nullptr);
    return get();
  }();
  return *state;
}

class GtkDialogsLoaderTest : public ::testing::Test {
 protected:
  // The module's state lives as long as the process and is shared by every test, so each test
  // starts from fresh scripted answers and zeroed call counters.
  void SetUp() override { ModuleState() = FakeDialogsState{}; }

  // By default an X display is set and Wayland is cleared, so the loader sees a display unless a
  // case overrides it. Members are destroyed in reverse order, which restores WAYLAND_DISPLAY
  // before DISPLAY.
  ScopedEnv display_{"DISPLAY", ":7"};
  ScopedEnv wayland_{"WAYLAND_DISPLAY", nullptr};
  // Records every box or form that reaches the fallback. Tests that expect the module to answer
  // check that it stays empty.
  FakeDialogs fallback_;
};

// ---------------------------------------------------------------- availability

TEST_F(GtkDialogsLoaderTest, AvailableOnlyWithADisplayAndTheModuleBesideTheProgram) {
  // mkdtemp replaces the trailing XXXXXX in place, so afterwards the array holds the new folder's
  // path.
  char folder_template[] = "/tmp/vezorad-gtk-test-XXXXXX";
  ASSERT_NE(::mkdtemp(folder_template), nullptr);
  const std::string empty_folder = folder_template;
  const std::string folder_with_dir = empty_folder + "/sub";
  // A directory under the module's name lets the case below check that a path which exists but is
  // a directory does not count as the module.
  ASSERT_EQ(::mkdir(folder_with_dir.c_str(), 0700), 0);
  // A folder named like the module is not a module.
  ASSERT_EQ(::mkdir((folder_with_dir + "/vezorad-dialogs-gtk.so").c_str(), 0700), 0);

  struct Case {
    const char* name;
    const char* display;
    const char* wayland;
    std::string program;
    bool available;
  };
  const Case cases[] = {
      {"X display, module present", ":0", nullptr, kProgramBesideModule, true},
      {"Wayland only, module present", nullptr, "wayland-0", kProgramBesideModule, true},
      {"no display", nullptr, nullptr, kProgramBesideModule, false},
      {"empty DISPLAY", "", nullptr, kProgramBesideModule, false},
      {"empty both", "", "", kProgramBesideModule, false},
      {"module missing", ":0", nullptr, empty_folder + "/vezorad", false},
      {"folder in the module's place", ":0", nullptr, folder_with_dir + "/vezorad", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // These inner guards override the fixture's values for one case only and restore them at the
    // end of each iteration.
    ScopedEnv display("DISPLAY", c.display);
    ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
    EXPECT_EQ(GtkDialogsAvailable(c.program), c.available);
  }
  ::rmdir((folder_with_dir + "/vezorad-dialogs-gtk.so").c_str());
  ::rmdir(folder_with_dir.c_str());
  ::rmdir(empty_folder.c_str());
}

// ---------------------------------------------------------------- loading

TEST_F(GtkDialogsLoaderTest, MakingTheDialogsLoadsNothingUntilTheFirstDialog) {
  // Construction alone must not call the module's open. The first ShowBox triggers it, and the
  // later box and the form reuse that single open.
  auto dialogs = MakeGtkDialogs(kProgramBesideModule, fallback_);
  EXPECT_EQ(ModuleState().open_calls, 0);
  dialogs->ShowBox(BoxKind::kPlain, "T", "x");
  EXPECT_EQ(ModuleState().open_calls, 1);
  dialogs->ShowBox(BoxKind::kPlain, "T", "y");
  dialogs->ShowCuitForm("F", FormDate{2024, 1, 2});
  EXPECT_EQ(ModuleState().open_calls, 1) << "the display is opened once per run";
  EXPECT_EQ(ModuleState().box_calls, 2);
  EXPECT_EQ(ModuleState().form_calls, 1);
  EXPECT_TRUE(fallback_.boxes.empty());
}

TEST_F(GtkDialogsLoaderTest, FallsBackForEveryDialogWhenTheModuleCannotBeUsed) {
  struct Case {
    const char* name;
    const char* display;
    std::string program;
    int abi_version;
    int open_result;
    int expected_open_calls;
  };
  // In the first three cases the attempt fails before open is reached, so open_calls stays 0. In
  // the last, open runs and returns 0, so exactly one call is recorded.
  const Case cases[] = {
      {"module file missing", ":7", "/nonexistent-folder/vezorad", VEZORAD_DIALOGS_ABI_VERSION,
       1, 0},
      {"no display", nullptr, kProgramBesideModule, VEZORAD_DIALOGS_ABI_VERSION, 1, 0},
      {"module of another version", ":7", kProgramBesideModule, VEZORAD_DIALOGS_ABI_VERSION + 1,
       1, 0},
      {"display refuses the connection", ":7", kProgramBesideModule, VEZORAD_DIALOGS_ABI_VERSION,
       0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share the one process-wide module state, so it is reset per case. box_answer 1
    // would make a question answered by the module a Yes, so the false results below show that the
    // fallback answered instead.
    ModuleState() = FakeDialogsState{};
    ModuleState().abi_version = c.abi_version;
    ModuleState().open_result = c.open_result;
    ModuleState().box_answer = 1;
    ScopedEnv display("DISPLAY", c.display);
    FakeDialogs fallback;
    // The expected true and then false for the two questions below come from these scripted
    // fallback answers, which shows that each question reached the fallback.
    fallback.question_answers = {true, false};
    fallback.form_answer = CuitForm{20123456786ULL, FormDate{2023, 12, 31}};

    auto dialogs = MakeGtkDialogs(c.program, fallback);
    // The fallback must receive title and text exactly as passed, CR LF included, as the checks
    // below confirm.
    EXPECT_FALSE(dialogs->ShowBox(BoxKind::kWarning, "VEZORAD 1.2", "uno\r\ndos"));
    EXPECT_TRUE(dialogs->ShowBox(BoxKind::kQuestion, "Q", "\xBFSeguir?"));
    EXPECT_FALSE(dialogs->ShowBox(BoxKind::kQuestion, "Q", "otra"));
    const auto form = dialogs->ShowCuitForm("CUIT sin separadores", FormDate{2024, 5, 6});

    ASSERT_EQ(fallback.boxes.size(), 3u);
    EXPECT_EQ(fallback.boxes[0].kind, BoxKind::kWarning);
    EXPECT_EQ(fallback.boxes[0].title, "VEZORAD 1.2");
    EXPECT_EQ(fallback.boxes[0].text, "uno\r\ndos");
    EXPECT_EQ(fallback.boxes[1].kind, BoxKind::kQuestion);
    EXPECT_EQ(fallback.boxes[1].text, "\xBFSeguir?") << "the fallback gets the 1252 text";
    ASSERT_EQ(fallback.form_titles.size(), 1u);
    EXPECT_EQ(fallback.form_titles[0], "CUIT sin separadores");
    ASSERT_TRUE(form.has_value());
    EXPECT_EQ(form->cuit, 20123456786ULL);
    EXPECT_EQ(form->date.year, 2023);

    // open_calls counts every attempt, so later dialogs must not retry a failed load or a refused
    // open.
    EXPECT_EQ(ModuleState().open_calls, c.expected_open_calls) << "no second attempt";
    EXPECT_EQ(ModuleState().box_calls, 0);
    EXPECT_EQ(ModuleState().form_calls, 0);
  }
}

// ---------------------------------------------------------------- boxes

TEST_F(GtkDialogsLoaderTest, PassesEachBoxKindAndReturnsTrueOnlyForAQuestionAnsweredYes) {
  struct Case {
    BoxKind kind;
    int module_kind;
    int module_answer;
    bool expected;
  };
  // module_kind is the ABI constant the loader must pass for each BoxKind. The result is true only
  // for a question whose module answer is exactly 1.
  const Case cases[] = {
      {BoxKind::kPlain, VEZORAD_BOX_PLAIN, 0, false},
      {BoxKind::kWarning, VEZORAD_BOX_WARNING, 0, false},
      {BoxKind::kStop, VEZORAD_BOX_STOP, 0, false},
      {BoxKind::kQuestion, VEZORAD_BOX_QUESTION, 1, true},
      {BoxKind::kQuestion, VEZORAD_BOX_QUESTION, 0, false},
      // Only a question has a Yes: a stray 1 from the module for another kind,
      // or a value other than 1, is not a Yes.
      {BoxKind::kPlain, VEZORAD_BOX_PLAIN, 1, false},
      {BoxKind::kStop, VEZORAD_BOX_STOP, 1, false},
      {BoxKind::kQuestion, VEZORAD_BOX_QUESTION, -1, false},
      {BoxKind::kQuestion, VEZORAD_BOX_QUESTION, 2, false},
  };
  // One dialogs object serves all cases. The module stays open, and only box_answer changes
  // between cases.
  auto dialogs = MakeGtkDialogs(kProgramBesideModule, fallback_);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.module_kind << " answer " << c.module_answer);
    ModuleState().box_answer = c.module_answer;
    EXPECT_EQ(dialogs->ShowBox(c.kind, "t", "x"), c.expected);
    EXPECT_EQ(ModuleState().last_kind, c.module_kind);
  }
  EXPECT_TRUE(fallback_.boxes.empty());
}

TEST_F(GtkDialogsLoaderTest, TitleAndTextReachTheModuleAsUtf8ByteForByte) {
  struct Case {
    const char* name;
    std::string title;
    std::string text;
    std::string title_utf8;
    std::string text_utf8;
  };
  // Each case pairs the program-side input with the exact bytes the module must receive. The
  // loader converts the encoding, while CR LF and markup-like characters pass through untouched,
  // leaving line breaks and plain-text display to the module.
  const Case cases[] = {
      {"accents and enye", "Configuraci\xF3n", "A\xF1o \xE1\xE9\xED\xF3\xFA \xD1",
       "Configuraci\xC3\xB3n", "A\xC3\xB1o \xC3\xA1\xC3\xA9\xC3\xAD\xC3\xB3\xC3\xBA \xC3\x91"},
      {"1252 specials", "\x80", "\x93" "cita\x94 \x96 \xBF",
       "\xE2\x82\xAC", "\xE2\x80\x9C" "cita\xE2\x80\x9D \xE2\x80\x93 \xC2\xBF"},
      {"CR LF and markup kept for the module", "", "<b>uno</b> & dos\r\ntres;cuatro",
       "", "<b>uno</b> & dos\r\ntres;cuatro"},
      {"empty title and text", "", "", "", ""},
  };
  auto dialogs = MakeGtkDialogs(kProgramBesideModule, fallback_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs->ShowBox(BoxKind::kPlain, c.title, c.text);
    EXPECT_EQ(ModuleState().last_title, c.title_utf8);
    EXPECT_EQ(ModuleState().last_text, c.text_utf8);
  }
}

// ---------------------------------------------------------------- form

TEST_F(GtkDialogsLoaderTest, FormGivesTheModuleTitleAndTodayAndReturnsWhatWasEntered) {
  // form_answer 1 makes the module fill the out parameters with these values. They differ from the
  // date passed in, so the test can tell input from output.
  ModuleState().form_answer = 1;
  ModuleState().form_cuit = 30712345678ULL;
  ModuleState().form_year = 2024;
  ModuleState().form_month = 2;
  ModuleState().form_day = 29;
  auto dialogs = MakeGtkDialogs(kProgramBesideModule, fallback_);

  const auto form = dialogs->ShowCuitForm("CUIT sin separadores", FormDate{2025, 12, 31});

  EXPECT_EQ(ModuleState().last_title, "CUIT sin separadores");
  // The date given to ShowCuitForm reaches the module as separate year, month and day ints, with
  // the month counted from 1.
  EXPECT_EQ(ModuleState().last_year, 2025);
  EXPECT_EQ(ModuleState().last_month, 12);
  EXPECT_EQ(ModuleState().last_day, 31);
  ASSERT_TRUE(form.has_value());
  EXPECT_EQ(form->cuit, 30712345678ULL);
  EXPECT_EQ(form->date.year, 2024);
  EXPECT_EQ(form->date.month, 2);
  EXPECT_EQ(form->date.day, 29);
}

TEST_F(GtkDialogsLoaderTest, CancelledFormReturnsNothing) {
  ModuleState().form_answer = 0;
  ModuleState().form_cuit = 30712345678ULL;  // must not leak into the answer
  auto dialogs = MakeGtkDialogs(kProgramBesideModule, fallback_);
  // A module result of 0 must yield nullopt, and a cancel does not consult the fallback.
  EXPECT_FALSE(dialogs->ShowCuitForm("CUIT sin separadores", FormDate{2025, 1, 1}).has_value());
  EXPECT_EQ(ModuleState().form_calls, 1);
  EXPECT_TRUE(fallback_.form_titles.empty());
}

}  // namespace
}  // namespace vezorad::platform
