// SPDX-License-Identifier: Apache-2.0
// CONSULTARTABLAS (transaction T): the four code tables of the regime, one
// exchange and one file each. The first failing exchange ends the query;
// the tables fetched before it stay written.
#include "queries/queries.h"

#include "queries/operation.h"
#include "queries/result_files.h"
#include "util/call_chain.h"
#include "util/files.h"

namespace vezorad {

namespace {

struct TableExchange {
  std::string_view request;
  std::string_view marker;
  std::string_view key;
  std::size_t fields;
  std::string_view file;
};

constexpr TableExchange kExchanges[] = {
    {"consultarTiposFormasCancelacionRequest", "ARRAYCODIGODESCRIPCION", "CODIGO", 2,
     result_files::kCancellationForms},
    {"consultarTiposMotivosRechazoRequest", "ARRAYCODIGODESCRIPCION", "CODIGO", 2,
     result_files::kRejectionReasons},
    {"consultarTiposAjustesOperacionRequest", "ARRAYCODIGODESCRIPCION", "CODIGO", 2,
     result_files::kOperationAdjustments},
    {"consultarTiposRetencionesRequest", "ARRAYTIPOSRETENCIONES", "CODIGOJURISDICCION", 3,
     result_files::kWithholdingTypes},
};

// The order in which the previous run's tables are deleted.
constexpr std::string_view kDeletionOrder[] = {
    result_files::kCancellationForms,
    result_files::kOperationAdjustments,
    result_files::kWithholdingTypes,
    result_files::kRejectionReasons,
};

}  // namespace

FlagList CONSULTARTABLAS(RunContext& run, const std::string& cuit, const std::string& environment,
                         bool debug) {
  RoutineScope scope("CONSULTARTABLAS");
  const QueryCommon common{cuit, environment, debug};
  for (std::string_view file : kDeletionOrder) BORRA(run, OutputPath(run, file));

  for (const TableExchange& exchange : kExchanges) {
    std::optional<Answer> answer = RunExchange(run, common, exchange.request, "");
    if (!answer) return {};
    if (!RowWalk(run, answer->digest, exchange.marker, exchange.key, false, exchange.fields,
                 OutputPath(run, exchange.file))) {
      ReportUnexpectedAnswer(run);
      return {};
    }
  }
  return {};
}

}  // namespace vezorad
