// SPDX-License-Identifier: Apache-2.0
// What the answer of a write says, and the line it leaves in the result
// file. A write's outcome is never guessed: an answer that is not whole (cut,
// empty, the plain-text 500 that masks a fault) or that carries neither a
// result nor an error leaves the outcome unknown (`X`), and the caller must
// look at the account before it repeats the write.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "queries/account_identification.h"
#include "util/run_context.h"

namespace vezorad {

inline constexpr std::string_view kUnknownOutcome =
    "RESULTADO DESCONOCIDO - CONSULTE LA CUENTA (CC) ANTES DE REPETIR";
inline constexpr std::string_view kNoObservations = "SIN OBSERVACIONES";

// One message of an answer: an error, a format error, an observation, the
// event, or a SOAP fault; code and description trimmed.
struct WriteMessage {
  enum class Kind { kError, kFormatError, kObservation, kEvent, kFault } kind;
  std::string code;
  std::string description;
};

struct WriteAnswer {
  bool whole = false;          // the Envelope arrived closed
  std::string result;          // `resultado` as given; empty when absent
  VoucherId voucher;           // idFactura / idComprobante of the answer
  bool has_voucher = false;
  std::string account_code;    // codCtaCte of the answer; empty when absent
  std::vector<WriteMessage> messages;  // in the answer's order
};

// Reads a write's answer text (as the exchange returns it).
WriteAnswer ReadWriteAnswer(std::string_view response);

// The outcome letter: the answer's `resultado` when it has one; `R` for a
// whole answer that carries errors, format errors or a fault but no
// `resultado`; `X` for everything else (not whole, or nothing to go by).
std::string OutcomeLetter(const WriteAnswer& answer);

// The first code and description: the first error (format errors and a
// fault count as errors), else the first observation, else the event, else
// `0` and "SIN OBSERVACIONES"; for `X` always `0` and kUnknownOutcome.
std::pair<std::string, std::string> FirstMessage(const WriteAnswer& answer,
                                                 std::string_view letter);

// The result line: code, issuer CUIT, type, point of sale, number, account
// code, result, first code, first description. The voucher comes from the
// answer, else from the request's identification; the account code from the
// answer, else from the request (position 13), else empty.
std::string OutcomeLine(const RunContext& run, std::string_view code, const AccountId& request_id,
                       const WriteAnswer& answer, std::string_view letter);

}  // namespace vezorad
