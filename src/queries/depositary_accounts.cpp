// CONSULTARCOMITENTE (transaction CO): the depositary accounts and
// sub-accounts of the represented company, as a two-column table.
#include "queries/queries.h"

#include "queries/operation.h"
#include "util/call_chain.h"
#include "util/files.h"

namespace vezorad {

FlagList CONSULTARCOMITENTE(RunContext& run, const std::string& cuit,
                            const std::string& environment, bool debug) {
  RoutineScope scope("CONSULTARCOMITENTE");
  const QueryCommon common{cuit, environment, debug};
  const std::string file = OutputPath(run, "tamugfc_tabla_cuentascomitente.csv");
  BORRA(run, file);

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
