// SPDX-License-Identifier: Apache-2.0
// OBTENERREMITOS (transaction RM): the delivery notes an invoice refers to,
// each by its identity (issuer CUIT, type, point of sale, number).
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

constexpr std::string_view kResultFile = result_files::kDeliveryNotes;
constexpr std::array<std::string_view, 4> kVoucherFields = {"CUITEmisor", "codTipoCmp", "ptoVta",
                                                            "nroCmp"};

}  // namespace

FlagList OBTENERREMITOS(RunContext& run, const std::string& cuit, const std::string& environment,
                        bool debug, const std::vector<std::string>& positions) {
  RoutineScope scope("OBTENERREMITOS");
  const QueryCommon common{cuit, environment, debug};
  BORRA(run, OutputPath(run, kResultFile));

  const std::optional<AccountId> id = IdentifyOrRefuse(run, IdentificationForm::kVoucher, positions);
  if (!id) return {};
  std::optional<Answer> answer = RunWsdlExchange(
      run, common, "obtenerRemitosRequest", VoucherIdLines(9, "idComprobante", id->voucher));
  if (!answer) return {};
  // An invoice without delivery notes is answered without the list: a
  // complete answer with nothing to write.
  ReadChildList(run, *answer,
                {"arrayIdsRemitos", "idsComprobantes", kVoucherFields, kResultFile,
                 "obtenerRemitosReturn"});
  return {};
}

}  // namespace vezorad
