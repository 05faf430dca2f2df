// SPDX-License-Identifier: Apache-2.0
// The checks of the signing tool and the certificate, for `vezorad --check`.
// They run the tool only to read: its version, the container's certificate
// (printed to its standard output, never to a file), and the public keys of
// the derived pair. No file is written, created or removed; the password
// reaches the tool only through the child's environment and is never part
// of a result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "driver/check_results.h"
#include "platform/platform.h"
#include "util/run_settings.h"

namespace vezorad {

// What the tool told of the container's certificate.
struct CertificateFacts {
  std::string subject;         // the Subject line's text
  std::string cuit;            // the 11 digits after "CUIT " in it; empty when none
  std::int64_t not_before = 0;  // seconds since 1970-01-01 UTC
  std::int64_t not_after = 0;
  std::string pem;             // the certificate's PEM block
};

// Reads the tool's text form of a certificate ("Subject:", "Not Before:",
// "Not After :" lines, dates as "Dec 14 23:05:33 2026 GMT") and its PEM
// block. Nothing when a date or the block is missing or cannot be read.
std::optional<CertificateFacts> ReadCertificateFacts(std::string_view tool_output);

// Seconds since 1970-01-01 UTC of a date as the tool prints it,
// "Mmm dd hh:mm:ss yyyy GMT" (the day may be blank-padded); nothing for any
// other text.
std::optional<std::int64_t> ToolDateSeconds(std::string_view text);

// Seconds since 1970-01-01 UTC of a local time with its offset.
std::int64_t UtcSeconds(const platform::LocalTime& time);

// Appends to `checks`: the tool (OPENSSL) and its version; the certificate
// file CCERTIFICADO present; the password given and opening it; the CUIT of
// its subject against the installation's CUIT; its validity (AVISO when
// fewer than 30 days are left, ERROR when expired or not yet valid); the
// derived .crt/.key pair of the environment in CPATHIN whole and matching
// the container. `settings` carries the positions and the installation.
void CheckCertificate(platform::Services& os, const RunSettings& settings, CheckList& checks);

// Appends the CA file's result: the system's store when CA_FILE is empty,
// else the file readable and holding at least one PEM certificate.
void CheckCaFile(platform::Services& os, const RunSettings& settings, CheckList& checks);

}  // namespace vezorad
