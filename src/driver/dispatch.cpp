// SPDX-License-Identifier: Apache-2.0
#include "driver/dispatch.h"

#include "queries/result_files.h"
#include "util/values.h"

namespace vezorad {
namespace {

// Copies positions first through last, both included, in order; Range(p, 9, 9) gives the one value
// of position 9.
std::vector<std::string> Range(const Positions& positions, int first, int last) {
  std::vector<std::string> values;
  for (int p = first; p <= last; ++p) values.push_back(positions[p]);
  return values;
}

}  // namespace

// FindDispatchEntry returns the first matching code, and the help lists the codes in this order; M
// and MG are two codes for one query with the same values.
DispatchTable MakeDispatchTable(const Queries& q) {
  // Every entry but ST keeps needs_certificate true, so ST alone is started without requiring the
  // certificate file.
  return {
      {"T", ValueForm::kNone, q.CONSULTARTABLAS},
      {"L1", ValueForm::kRoleThen10To14, q.CONSULTARCTASCTES},
      {"L2", ValueForm::kRoleThen10To14, q.CONSULTARCBTES},
      {"CC", ValueForm::kPositions9To12, q.CONSULTARCUENTA},
      {"M", ValueForm::kPositions9To10, q.CONSULTARMONTO},
      {"MG", ValueForm::kPositions9To10, q.CONSULTARMONTO},
      {"I", ValueForm::kPositions9To14, q.INFORMARAGENTEDEPOSITO},
      {"CO", ValueForm::kNone, q.CONSULTARCOMITENTE},
      {"CF", ValueForm::kPositions9To15, q.CONSULTARFACTURASINFO},
      {"AF", ValueForm::kPositions9To23, q.ACEPTARFECRED},
      {"RF", ValueForm::kPositions9To23, q.RECHAZARFECRED},
      {"RN", ValueForm::kPositions9To23, q.RECHAZARNOTADC},
      {"CT", ValueForm::kPositions9To23, q.INFORMARCANCELACIONTOTAL},
      {"OT", ValueForm::kPositions9To23, q.MODIFICAROPCIONTRANSFERENCIA},
      {"HC", ValueForm::kPositions9To13, q.CONSULTARHISTORIALCTACTE},
      {"HF", ValueForm::kPositions9To13, q.CONSULTARHISTORIALCBTE},
      {"RM", ValueForm::kPositions9To13, q.OBTENERREMITOS},
      {"OR", ValueForm::kPosition9, q.CONSULTAROBLIGADO},
      {"ST", ValueForm::kNone, q.CONSULTARESTADO, /*needs_certificate=*/false},
  };
}

std::vector<std::string_view> ResultFilesOf(std::string_view position8) {
  struct Files {
    std::string_view code;
    std::vector<std::string_view> names;
  };
  namespace rf = result_files;
  static const Files kFiles[] = {
      {"T",
       {rf::kCancellationForms, rf::kOperationAdjustments, rf::kWithholdingTypes,
        rf::kRejectionReasons}},
      {"L1", {rf::kCurrentAccounts}},
      {"L2", {rf::kVouchers}},
      {"CC", {rf::kAccount, rf::kAccountDetail}},
      {"M", {rf::kObligation}},
      {"MG", {rf::kObligation}},
      {"I", {}},
      {"CO", {rf::kDepositaryAccounts}},
      {"CF", {rf::kDepositaryInvoices}},
      {"HC", {rf::kAccountHistory}},
      {"HF", {rf::kVoucherHistory}},
      {"RM", {rf::kDeliveryNotes}},
      {"ST", {rf::kServiceState}},
  };
  // Same trimming and upper-casing as FindDispatchEntry, so " mg" gives MG's files.
  const std::string code = UPPER(ALLTRIM(position8));
  for (const Files& files : kFiles) {
    if (files.code == code) return files.names;
  }
  return {};
}

// The pointer is into `table` and lasts only as long as the table does. Only the ends are trimmed,
// so "\tl1" finds L1 but "C T" finds nothing.
const DispatchEntry* FindDispatchEntry(const DispatchTable& table, std::string_view position8) {
  const std::string code = UPPER(ALLTRIM(position8));
  for (const DispatchEntry& entry : table) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

std::vector<std::string> TakeValues(ValueForm form, const Positions& positions) {
  switch (form) {
    case ValueForm::kNone:
      return {};
    case ValueForm::kRoleThen10To14: {
      // The exact comparison comes before any trimming or case folding, so "e", "EE", "" and "R"
      // all give "Receptor".
      std::vector<std::string> values{positions[9] == "E" ? "Emisor" : "Receptor"};
      for (std::string& v : Range(positions, 10, 14)) values.push_back(std::move(v));
      return values;
    }
    case ValueForm::kPositions9To10:
      return Range(positions, 9, 10);
    case ValueForm::kPositions9To12:
      return Range(positions, 9, 12);
    case ValueForm::kPositions9To14:
      return Range(positions, 9, 14);
    case ValueForm::kPositions9To15:
      return Range(positions, 9, 15);
    case ValueForm::kPositions9To23:
      // Runs up to kPositionCount, so a write passes every position after the code.
      return Range(positions, 9, kPositionCount);
    case ValueForm::kPosition9:
      return Range(positions, 9, 9);
    case ValueForm::kPositions9To13:
      return Range(positions, 9, 13);
  }
  // Reached only for a value outside the enumerators.
  return {};
}

}  // namespace vezorad
