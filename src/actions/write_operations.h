// SPDX-License-Identifier: Apache-2.0
// The write transactions: AF accepts a credit invoice's account, RF rejects
// it, RN rejects a debit or credit note, CT reports the account paid in
// full, OT changes the invoice's transfer option (current contract only).
// Each changes AFIP's records and cannot be undone, so each run:
// 1. checks every value (positions 9 onward and the item file) against the
//    WSDL's types and stops before any request on any problem: one
//    error-file line per problem and one warning box unless silent;
// 2. posts one request through the operation skeleton, with the WSDL's
//    SOAPAction (namespace + operation) under both contract settings;
// 3. appends one result line to CFILESALIDA (write_outcome.h) and every
//    error, observation, format error and event to CFILEERROR as
//    "<code> - <description>";
// 4. never repeats a request: when the request may have reached AFIP but no
//    whole answer came back, the result is `X` with kUnknownOutcome.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "actions/item_file.h"
#include "queries/account_identification.h"
#include "queries/operation.h"
#include "util/run_context.h"

namespace vezorad {

struct WriteOperation {
  std::string_view code;       // AF, RF, RN, CT, OT
  std::string_view operation;  // the WSDL's operation name
  IdentificationForm form;
  int item_position;           // the position naming the item file; 0: none
  std::string_view item_types; // the item lines it takes
  char required_item;          // a line type needed at least once; 0: none
  bool item_file_required;
  bool current_contract_only;
  const char* routine;         // its name in a failure report's call chain
};

// The operation of a transaction code (trimmed, upper case); nullptr when the
// code is no write.
const WriteOperation* FindWriteOperation(std::string_view code);

// A write ready to be sent, or the problems that stop it.
struct PreparedWrite {
  AccountId id;
  std::string body;  // the request's body lines (after authRequest)
  std::vector<std::string> problems;
};

// Checks positions 9 onward (`values[0]` is position 9; missing ones count as
// empty) and the item file, read from the input folder, then builds the
// body. Reads files only; shows and writes nothing.
PreparedWrite PrepareWrite(RunContext& run, const WriteOperation& operation,
                           const std::vector<std::string>& values);

// The whole transaction (steps 1 to 4 above).
void RunWrite(RunContext& run, const QueryCommon& common, const WriteOperation& operation,
              const std::vector<std::string>& values);

// The text shown and written when OT is asked for under the first contract.
inline constexpr std::string_view kNotInFirstContract =
    "TRANSACCION NO DISPONIBLE EN EL CONTRATO v1: ";

}  // namespace vezorad
