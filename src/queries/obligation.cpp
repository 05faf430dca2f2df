// SPDX-License-Identifier: Apache-2.0
// CONSULTARMONTO (transactions M and MG): whether a company is obliged to
// receive credit invoices on a date of issue, and from which amount on. One
// line in CFILESALIDA and, unless silent, a warning and a result box. A line
// that cannot be written makes no result: it is reported
// (DropUnwritableResult) and no result box follows.
#include "queries/queries.h"

#include "queries/operation.h"
#include "queries/result_files.h"
#include "util/call_chain.h"
#include "util/clock.h"
#include "util/files.h"
#include "util/unwritable.h"
#include "util/values.h"

namespace vezorad {

namespace {

constexpr std::string_view kRequest = "consultarMontoObligadoRecepcionRequest";

// The represented CUIT as two digits, eight digits and one, joined by "-".
std::string SplitCuit(std::string_view cuit) {
  return SUBSTR(cuit, 1, 2) + "-" + SUBSTR(cuit, 3, 8) + "-" + SUBSTR(cuit, 11, 1);
}

}  // namespace

FlagList CONSULTARMONTO(RunContext& run, const std::string& cuit, const std::string& environment,
                        bool debug, const std::string& consulted_cuit,
                        const std::string& issue_date) {
  RoutineScope scope("CONSULTARMONTO");
  const QueryCommon common{cuit, environment, debug};
  // Without a date, today in Argentina: a machine in another zone must not
  // ask about its own (possibly already next) day.
  const std::string date = EMPTY(issue_date) ? DTOS(ArgentinaToday(run.os.system)) : issue_date;

  BORRA(run, OutputPath(run, result_files::kObligation));

  std::string body;
  body.append(ElementLine(9, "cuitConsultada", consulted_cuit));
  body.append(ElementLine(9, "fechaEmision", CONVFEC(date)));

  std::optional<Answer> answer = RunExchange(run, common, kRequest, body);
  if (!answer) return {};
  const ResponseDigest& digest = answer->digest;

  if (FindItem(digest, "OBLIGADO") == 0) {
    ReportUnexpectedAnswer(run);
    return {};
  }
  const std::string obligated = ItemValue(digest, "OBLIGADO");
  const std::string amount = ItemValue(digest, "MONTODESDE");

  if (!WRITEFILE(run, run.settings.CFILESALIDA,
                 ResultLine(run, {cuit, consulted_cuit, obligated, amount, date}))) {
    // An answer that cannot be kept is no result.
    DropUnwritableResult(run, run.settings.CFILESALIDA);
    return {};
  }

  if (!run.settings.LSILENCIOSO) {
    std::string warning =
        "ATENCI\xD3N...\r\n\r\n"
        "Los resultados de esta consulta aplican \xFAnicamente a la cuit emisora de facturas "
        "n\xBA ";
    warning.append(cuit);
    warning.append(
        "\r\nLos resultados NO DEBEN ser extrapolados a una cuit emisora distinta de la "
        "mencionada ya que ello puede inducir a errores de facturaci\xF3n\r\n"
        "detectables por la AFIP\r\n\r\n"
        "CUIT QUE ORIGINA LA CONSULTA: ");
    warning.append(SplitCuit(cuit));
    WarningBox(run, run.settings.CVERSION, warning);

    std::string result = "CONSULTA MONTO OBLIGADO\r\n\r\nCUIT: ";
    result.append(consulted_cuit);
    result.append("\r\nFECHA: ").append(DTOC(STOD(date)));
    result.append("\r\nOBLIGADO: ").append(obligated == "S" ? "SI" : "NO");
    result.append("\r\nMONTO DESDE: ").append(TRANSFORM(VAL(amount).AsDouble()));
    PlainBox(run, run.settings.CVERSION, result);
  }
  FlagList flags;
  flags.ok = true;
  return flags;
}

}  // namespace vezorad
