// SPDX-License-Identifier: Apache-2.0
// CONSULTARCOMITENTE (transaction CO): the accounts under which the
// represented company can report invoices to a collective depositary agent.
// With the first contract: the depositary accounts and sub-accounts
// (consultarCuentasComitente), two columns. With the current one: the
// accounts at the agents (consultarCuentasEnAgtDptoCltv), four columns whose
// first two are the agent's CUIT and the account that I takes.
#include <array>

#include "queries/named_records.h"
#include "queries/operation.h"
#include "queries/queries.h"
#include "queries/result_files.h"
#include "util/call_chain.h"
#include "util/files.h"

namespace vezorad {

namespace {

constexpr std::array<std::string_view, 4> kAgentAccountFields = {
    "cuitAgente", "idCuenta", "razonSocialAgente", "denominacion"};

}  // namespace

FlagList CONSULTARCOMITENTE(RunContext& run, const std::string& cuit,
                            const std::string& environment, bool debug) {
  RoutineScope scope("CONSULTARCOMITENTE");
  const QueryCommon common{cuit, environment, debug};
  const std::string file = OutputPath(run, result_files::kDepositaryAccounts);
  BORRA(run, file);

  if (run.settings.Contract() == WsfecredContract::kV2) {
    std::optional<Answer> answer =
        RunExchange(run, common, "consultarCuentasEnAgtDptoCltvRequest", "");
    if (!answer) return {};
    TXmlDocument document;
    document.Read(answer->response);
    if (const TXmlNode* list = FindBodyElement(document, "arrayCuentasEnAgente")) {
      WriteNamedRecords(run, *list, "cuentaEnAgente", kAgentAccountFields, file);
    } else if (FindItem(answer->digest, "ARRAYOBSERVACION") != 0) {
      ReportObservation(run, answer->digest);
    } else {
      ReportUnexpectedAnswer(run);
    }
    return {};
  }

  std::optional<Answer> answer =
      RunExchange(run, common, "consultarCuentasComitenteRequest", "");
  if (!answer) return {};
  if (RowWalk(run, answer->digest, "ARRAYCTASCOMITENTE", "CUENTADEPOSITANTE", false, 2, file)) {
    return {};
  }
  if (FindItem(answer->digest, "ARRAYOBSERVACION") != 0) {
    ReportObservation(run, answer->digest);
    return {};
  }
  ReportUnexpectedAnswer(run);
  return {};
}

}  // namespace vezorad
