// SPDX-License-Identifier: Apache-2.0
// CONSULTAROBLIGADO (transaction OR): whether a company (position 9) is
// obliged to receive credit invoices, and since when. One line in
// CFILESALIDA and, unless silent, a result box. A line that cannot be
// written makes no result: it is reported (DropUnwritableResult) and no box
// follows.
#include "queries/child_records.h"
#include "queries/named_records.h"
#include "queries/operation.h"
#include "queries/queries.h"
#include "util/call_chain.h"
#include "util/files.h"
#include "util/result_line.h"
#include "util/unwritable.h"
#include "util/values.h"

namespace vezorad {

FlagList CONSULTAROBLIGADO(RunContext& run, const std::string& cuit,
                           const std::string& environment, bool debug,
                           const std::vector<std::string>& positions) {
  RoutineScope scope("CONSULTAROBLIGADO");
  const QueryCommon common{cuit, environment, debug};
  const std::string consulted = positions.empty() ? std::string() : positions[0];

  std::optional<Answer> answer =
      RunWsdlExchange(run, common, "consultarObligadoRecepcionRequest",
                      ElementLine(9, "cuitConsultada", consulted));
  if (!answer) return {};

  std::string obliged;
  std::string since;
  bool found = false;
  {
    TXmlDocument document;
    document.Read(answer->response);
    const TXmlNode* result = ChildNamed(
        FindBodyElement(document, "consultarObligadoRecepcionReturn"), "respuesta");
    if (result != nullptr) {
      found = true;
      obliged = std::string(result->cData());
      since = std::string(ChildText(result->oParent(), "desde"));
    }
  }
  if (!found) {
    if (FindItem(answer->digest, "ARRAYOBSERVACION") != 0 ||
        FindItem(answer->digest, "ARRAYOBSERVACIONES") != 0) {
      ReportObservation(run, answer->digest);
    } else {
      ReportUnexpectedAnswer(run);
    }
    return {};
  }

  if (!WRITEFILE(run, run.settings.CFILESALIDA,
                 ResultLine(run, {cuit, consulted, obliged, since}))) {
    DropUnwritableResult(run, run.settings.CFILESALIDA);
    return {};
  }
  if (!run.settings.LSILENCIOSO) {
    std::string text = "CONSULTA OBLIGADO A RECIBIR FACTURAS DE CREDITO\r\n\r\nCUIT: ";
    text.append(consulted);
    text.append("\r\nOBLIGADO: ").append(obliged == "S" ? "SI" : "NO");
    text.append("\r\nDESDE: ").append(since);
    PlainBox(run, run.settings.CVERSION, text);
  }
  FlagList flags;
  flags.ok = true;
  return flags;
}

}  // namespace vezorad
