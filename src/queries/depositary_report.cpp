// SPDX-License-Identifier: Apache-2.0
// INFORMARAGENTEDEPOSITO (transaction I): reports one credit invoice to a
// collective depositary agent and writes the service's verdict, approved,
// rejected or observed, as one line of CFILESALIDA. Its last two values are
// the depositary account and sub-account (first contract) or the agent's
// CUIT and the account at the agent (current contract: ctaAgente).
#include "queries/depositary_report.h"

#include "queries/operation.h"
#include "queries/queries.h"
#include "util/call_chain.h"
#include "util/files.h"
#include "util/unwritable.h"
#include "util/values.h"

namespace vezorad {

std::string VERCOMPROBANTE(const ResponseDigest& digest) {
  return JoinLineValues({ItemValue(digest, "CUITEMISOR"), ItemValue(digest, "CODTIPOCMP"),
                         ItemValue(digest, "PTOVTA"), ItemValue(digest, "NROCMP")});
}

FlagList INFORMARAGENTEDEPOSITO(RunContext& run, const std::string& cuit,
                                const std::string& environment, bool debug,
                                const std::string& issuer_cuit, const std::string& voucher_type,
                                const std::string& point_of_sale,
                                const std::string& voucher_number,
                                const std::string& depositary_account,
                                const std::string& sub_account) {
  RoutineScope scope("INFORMARAGENTEDEPOSITO");
  const QueryCommon common{cuit, environment, debug};

  std::string body;
  body.append(EnvelopeLine(9, "<idCtaCte>"));
  body.append(EnvelopeLine(12, "<idFactura>"));
  body.append(ElementLine(15, "CUITEmisor", issuer_cuit));
  body.append(ElementLine(15, "codTipoCmp", voucher_type));
  body.append(ElementLine(15, "ptoVta", point_of_sale));
  body.append(ElementLine(15, "nroCmp", voucher_number));
  body.append(EnvelopeLine(12, "</idFactura>"));
  body.append(EnvelopeLine(9, "</idCtaCte>"));
  if (run.settings.Contract() == WsfecredContract::kV2) {
    // The account at the agent, as CO lists it: the agent's CUIT and the
    // account's identifier.
    body.append(EnvelopeLine(9, "<ctaAgente>"));
    body.append(ElementLine(12, "cuitAgente", depositary_account));
    body.append(ElementLine(12, "idCuenta", sub_account));
    body.append(EnvelopeLine(9, "</ctaAgente>"));
  } else {
    body.append(ElementLine(9, "cuentaDepositante", depositary_account));
    body.append(ElementLine(9, "subcuentaComitente", sub_account));
  }

  std::optional<Answer> answer =
      RunExchange(run, common, "informarFacturaAgtDptoCltvRequest", body);
  if (!answer) return {};
  const ResponseDigest& digest = answer->digest;

  if (FindItem(digest, "RESULTADO") == 0) {
    ReportUnexpectedAnswer(run);
    return {};
  }
  const std::string letter = ItemValue(digest, "RESULTADO");
  const std::string code = ItemValue(digest, "CODIGO", "0");
  const std::string description = ItemValue(digest, "DESCRIPCION", "SIN OBSERVACIONES");

  if (!run.settings.LSILENCIOSO) {
    const std::string details =
        "RESULTADO " + letter + "\r\nCODIGO " + code + "\r\nDESCRIPCION " + description;
    if (letter == "A") {
      PlainBox(run, "", "OPERACION APROBADA POR AFIP\r\nRESULTADO " + letter);
    } else if (letter == "R") {
      PlainBox(run, "", "OPERACION RECHAZADA POR AFIP\r\n" + details);
    } else if (letter == "O") {
      PlainBox(run, "", "OPERACION OBSERVADA POR AFIP\r\n" + details);
    }
  }
  // The invoice's four values are fields of the line each.
  const std::string line =
      ResultLine(run, {ItemValue(digest, "CUITEMISOR"), ItemValue(digest, "CODTIPOCMP"),
                       ItemValue(digest, "PTOVTA"), ItemValue(digest, "NROCMP"), letter, code,
                       description});
  if (!WRITEFILE(run, run.settings.CFILESALIDA, line)) {
    // AFIP has taken the report (its box says so); the caller must still
    // learn that its line is missing.
    DropUnwritableResult(run, run.settings.CFILESALIDA);
    return {};
  }

  FlagList flags;
  flags.ok = true;
  flags.extra.push_back(letter);
  return flags;
}

}  // namespace vezorad
