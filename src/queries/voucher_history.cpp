// SPDX-License-Identifier: Apache-2.0
// CONSULTARHISTORIALCBTE (transaction HF): every state a voucher (an invoice or
// a debit or credit note) has been in, in the order the service lists them.
#include <array>

#include "queries/account_identification.h"
#include "queries/child_records.h"
#include "queries/operation.h"
#include "queries/queries.h"
#include "queries/result_files.h"
#include "util/call_chain.h"
#include "util/files.h"

namespace vezorad {

namespace {

constexpr std::string_view kResultFile = result_files::kVoucherHistory;
constexpr std::array<std::string_view, 2> kStateFields = {"estado", "fechaHoraEstado"};

}  // namespace

FlagList CONSULTARHISTORIALCBTE(RunContext& run, const std::string& cuit,
                                  const std::string& environment, bool debug,
                                  const std::vector<std::string>& positions) {
  RoutineScope scope("CONSULTARHISTORIALCBTE");
  const QueryCommon common{cuit, environment, debug};
  BORRA(run, OutputPath(run, kResultFile));

  const std::optional<AccountId> id = IdentifyOrRefuse(run, IdentificationForm::kVoucher, positions);
  if (!id) return {};
  std::optional<Answer> answer =
      RunWsdlExchange(run, common, "consultarHistorialEstadosComprobanteRequest",
                      VoucherIdLines(9, "idComprobante", id->voucher));
  if (!answer) return {};
  ReadChildList(run, *answer,
                {"arrayHistorialEstados", "estadoHistorico", kStateFields, kResultFile, {}});
  return {};
}

}  // namespace vezorad
