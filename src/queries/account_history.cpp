// SPDX-License-Identifier: Apache-2.0
// CONSULTARHISTORIALCTACTE (transaction HC): every state a current account
// has been in, in the order the service lists them.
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

constexpr std::string_view kResultFile = result_files::kAccountHistory;
constexpr std::array<std::string_view, 2> kStateFields = {"estado", "fechaHoraEstado"};

}  // namespace

FlagList CONSULTARHISTORIALCTACTE(RunContext& run, const std::string& cuit,
                                  const std::string& environment, bool debug,
                                  const std::vector<std::string>& positions) {
  RoutineScope scope("CONSULTARHISTORIALCTACTE");
  const QueryCommon common{cuit, environment, debug};
  // The previous run's result file is removed before anything else, so a refused identification or
  // a failed exchange leaves no stale list behind; the tests expect the file absent in those
  // cases.
  BORRA(run, OutputPath(run, kResultFile));

  // When the identification is refused, nothing is sent; the tests show its problems going to the
  // error file and, unless silent, a warning box.
  const std::optional<AccountId> id = IdentifyOrRefuse(run, IdentificationForm::kAccount, positions);
  if (!id) return {};
  // IdCtaCteLines at indent 9 gives the `<idCtaCte>` block, with `<codCtaCte>` for a position 13
  // value, otherwise `<idFactura>`.
  std::optional<Answer> answer =
      RunWsdlExchange(run, common, "consultarHistorialEstadosCtaCteRequest",
                      IdCtaCteLines(9, *id));
  if (!answer) return {};
  // Each `estadoHistorico` under `arrayHistorialEstados` becomes one line with `estado` then
  // `fechaHoraEstado`, whatever order the answer uses.
  ReadChildList(run, *answer,
                {"arrayHistorialEstados", "estadoHistorico", kStateFields, kResultFile, {}});
  // Every path returns an empty flag list.
  return {};
}

}  // namespace vezorad
