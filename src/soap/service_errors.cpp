// SPDX-License-Identifier: Apache-2.0
#include "soap/service_errors.h"

#include <string>

#include "util/call_chain.h"
#include "util/files.h"
#include "util/values.h"

namespace vezorad {
namespace {

// Shows one error (unless silent) and appends its line to the error file.
void ReportError(RunContext& run, std::string_view code, std::string_view description) {
  const std::string trimmed_code = ALLTRIM(code);
  const std::string trimmed_description = ALLTRIM(description);
  RaiseFailure(run, FailureClass::kService);
  if (!run.settings.LSILENCIOSO) {
    PlainBox(run, run.settings.CVERSION,
             "ERROR : " + trimmed_code + "\r\n" + trimmed_description);
  }
  WRITEFILE(run, run.settings.CFILEERROR,
            LineValue(trimmed_code) + " - " + LineValue(trimmed_description));
}

}  // namespace

bool HAYERRORES_ZIR(RunContext& run, const ResponseDigest& digest) {
  RoutineScope scope("HAYERRORES_ZIR");
  std::size_t marker = FindItem(digest, "ARRAYERRORESFORMATO");
  if (marker == 0) marker = FindItem(digest, "ARRAYERRORES");
  if (marker != 0) {
    // Every CODIGO directly followed by a DESCRIPCION after the marker, to
    // the end of the digest; the marker alone already means failure, and
    // one without any error still leaves its line.
    bool reported = false;
    for (std::size_t i = marker; i + 1 < digest.size(); ++i) {
      if (digest[i].NAME == "CODIGO" && digest[i + 1].NAME == "DESCRIPCION") {
        ReportError(run, digest[i].VALUE, digest[i + 1].VALUE);
        reported = true;
      }
    }
    if (!reported) {
      if (!run.settings.LSILENCIOSO) PlainBox(run, run.settings.CVERSION, kUnexpectedAnswer);
      WRITEFILE(run, run.settings.CFILEERROR, kUnexpectedAnswer);
    }
    return true;
  }
  if (FindItem(digest, "FAULTCODE") != 0) {
    ReportError(run, ItemValue(digest, "FAULTCODE"), ItemValue(digest, "FAULTSTRING"));
    return true;
  }
  return false;
}

}  // namespace vezorad
