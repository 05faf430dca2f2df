// SPDX-License-Identifier: Apache-2.0
// A record of every box and form, whatever shows them: wraps any Dialogs and
// appends one line of JSON (UTF-8, ended by LF) per box or form to a file,
// after it has been answered:
//   {"kind":"plain|warning|question|stop","title":...,"text":...,"answer":...}
// `answer` is true/false for a question and null for the other boxes. A form
// logs {"kind":"form","title":...,"cuit":"<digits>","date":"yyyymmdd"}, or
// {"kind":"form","title":...,"answer":null} when cancelled. Texts keep their
// CR LF (written \r\n). A log that cannot be written never stops the run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace vezorad::platform {

class BoxLogDialogs final : public Dialogs {
 public:
  // `path` is in the program's code page, as every path handed to `files`.
  BoxLogDialogs(Dialogs& inner, FileSystem& files, std::string path)
      : inner_(inner), files_(files), path_(std::move(path)) {}

  bool ShowBox(BoxKind kind, std::string_view title, std::string_view text) override;
  std::optional<CuitForm> ShowCuitForm(std::string_view title, FormDate today) override;

 private:
  Dialogs& inner_;
  FileSystem& files_;
  std::string path_;
};

// A 1252 text as a JSON string literal (quotes included), in UTF-8.
std::string JsonString(std::string_view text_1252);

}  // namespace vezorad::platform
