// SPDX-License-Identifier: Apache-2.0
// CONSULTARFACTURASINFO (transaction CF): the invoices reported to a
// collective depositary agent. With the first contract: eighteen digest
// values per invoice, the date filter sent as `fecha`. With the current one:
// sixteen values per reported invoice, read by name as the service sends
// them, the date filter sent as `filtroFecha`.
#include <array>

#include "queries/named_records.h"
#include "queries/operation.h"
#include "queries/queries.h"
#include "queries/result_files.h"
#include "util/call_chain.h"
#include "util/files.h"
#include "util/values.h"

namespace vezorad {

namespace {

// The columns of a reported invoice of the current contract: the invoice
// (idFactura), then the agent's report (infoAgtDptoCltv) with the account at
// the agent (ctaAgente).
constexpr std::array<std::string_view, 16> kReportedInvoiceFields = {
    "CUITEmisor", "codTipoCmp",    "ptoVta",        "nroCmp",
    "fechaInfo",  "cuitAgente",    "razonSocialAgente", "idCuenta",
    "denominacion", "recibida",    "fechaLectura",  "fechaRecep",
    "aceptada",   "motivoRechazo", "idPagoAgtDptoCltv", "CBUAgtDptoCltv"};

}  // namespace

FlagList CONSULTARFACTURASINFO(RunContext& run, const std::string& cuit,
                               const std::string& environment, bool debug,
                               const std::string& p9, const std::string& p10,
                               const std::string& p11, const std::string& p12,
                               const std::string& p13, const std::string& p14,
                               const std::string& p15) {
  RoutineScope scope("CONSULTARFACTURASINFO");
  const QueryCommon common{cuit, environment, debug};
  const std::string& issuer_cuit = p9;
  const std::string& date_type = p13;
  const std::string date_from = p14.empty() ? "19900101" : p14;
  const std::string date_to = p15.empty() ? "21991231" : p15;

  const std::string file = OutputPath(run, result_files::kDepositaryInvoices);
  BORRA(run, file);

  std::string body;
  if (!issuer_cuit.empty()) {
    body.append(EnvelopeLine(9, "<idCtaCte>"));
    body.append(EnvelopeLine(12, "<idFactura>"));
    body.append(ElementLine(15, "CUITEmisor", issuer_cuit));
    body.append(ElementLine(15, "codTipoCmp", p10));
    body.append(ElementLine(15, "ptoVta", p11));
    body.append(ElementLine(15, "nroCmp", p12));
    body.append(EnvelopeLine(12, "</idFactura>"));
    body.append(EnvelopeLine(9, "</idCtaCte>"));
  }
  const bool current = run.settings.Contract() == WsfecredContract::kV2;
  if (!date_type.empty()) {
    const std::string_view filter = current ? "filtroFecha" : "fecha";
    body.append(EnvelopeLine(9, "<" + std::string(filter) + ">"));
    body.append(ElementLine(12, "tipo", date_type));
    body.append(ElementLine(12, "desde", CONVFEC(date_from)));
    body.append(ElementLine(12, "hasta", CONVFEC(date_to)));
    body.append(EnvelopeLine(9, "</" + std::string(filter) + ">"));
  }

  std::optional<Answer> answer =
      RunExchange(run, common, "consultarFacturasAgtDptoCltvRequest", body);
  if (!answer) return {};
  if (current) {
    TXmlDocument document;
    document.Read(answer->response);
    if (const TXmlNode* list = FindBodyElement(document, "arrayFacturasAgtDptoCltv")) {
      WriteNamedRecords(run, *list, "facturaInformada", kReportedInvoiceFields, file);
      return {};
    }
  } else if (RowWalk(run, answer->digest, "ARRAYCOMPROBANTES", "COMPROBANTE", true, 18, file)) {
    return {};
  }
  if (FindItem(answer->digest, "ARRAYOBSERVACIONES") != 0) {
    ReportObservation(run, answer->digest);
    return {};
  }
  ReportUnexpectedAnswer(run);
  return {};
}

}  // namespace vezorad
