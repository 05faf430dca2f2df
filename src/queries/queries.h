// SPDX-License-Identifier: Apache-2.0
// The WSFECRED transactions. Each returns its flag list (the driver ignores
// it): {false} on every failure; see each query for what a completed run gives.
#pragma once

#include <string>
#include <vector>

#include "util/run_context.h"

namespace vezorad {

// A flag list: first element the outcome, then query-specific texts.
struct FlagList {
  bool ok = false;
  std::vector<std::string> extra;  // INFORMARAGENTEDEPOSITO: the result letter
};

FlagList CONSULTARMONTO(RunContext& run, const std::string& cuit, const std::string& environment,
                        bool debug, const std::string& consulted_cuit, const std::string& issue_date);
FlagList CONSULTARTABLAS(RunContext& run, const std::string& cuit, const std::string& environment,
                         bool debug);
FlagList CONSULTARCOMITENTE(RunContext& run, const std::string& cuit,
                            const std::string& environment, bool debug);
// The last two values are the depositary account and sub-account with the
// contract setting v1, the agent's CUIT and the account at the agent with v2.
FlagList INFORMARAGENTEDEPOSITO(RunContext& run, const std::string& cuit,
                                const std::string& environment, bool debug,
                                const std::string& issuer_cuit, const std::string& voucher_type,
                                const std::string& point_of_sale, const std::string& voucher_number,
                                const std::string& depositary_account,
                                const std::string& sub_account);
FlagList CONSULTARCTASCTES(RunContext& run, const std::string& cuit,
                           const std::string& environment, bool debug, const std::string& role,
                           const std::string& counterpart, const std::string& state,
                           const std::string& date_type, const std::string& date_from,
                           const std::string& date_to);
FlagList CONSULTARCBTES(RunContext& run, const std::string& cuit, const std::string& environment,
                        bool debug, const std::string& role, const std::string& p10,
                        const std::string& p11, const std::string& p12, const std::string& p13,
                        const std::string& p14);
FlagList CONSULTARCUENTA(RunContext& run, const std::string& cuit, const std::string& environment,
                         bool debug, const std::string& p9, const std::string& p10,
                         const std::string& p11, const std::string& p12);
FlagList CONSULTARFACTURASINFO(RunContext& run, const std::string& cuit,
                               const std::string& environment, bool debug, const std::string& p9,
                               const std::string& p10, const std::string& p11,
                               const std::string& p12, const std::string& p13,
                               const std::string& p14, const std::string& p15);

// The read-only operations beyond the first transactions. Each takes the
// common three, then its command-line positions from 9 on (`positions`,
// index 0 is position 9; missing entries count as empty). Each returns
// {false} on every exit except CONSULTAROBLIGADO, which returns {true} after
// its line; the outcome is told by the files and boxes.

// HC: the state history of a current account (positions 9 to 12, the
// invoice, or 13, the account code) into "tamugfc_historialctacte.csv".
FlagList CONSULTARHISTORIALCTACTE(RunContext& run, const std::string& cuit,
                                  const std::string& environment, bool debug,
                                  const std::vector<std::string>& positions);
// HF: the state history of one voucher (positions 9 to 12) into
// "tamugfc_historialcomprobante.csv".
FlagList CONSULTARHISTORIALCBTE(RunContext& run, const std::string& cuit,
                                const std::string& environment, bool debug,
                                const std::vector<std::string>& positions);
// RM: the delivery notes of one invoice (positions 9 to 12) into
// "tamugfc_remitos.csv".
FlagList OBTENERREMITOS(RunContext& run, const std::string& cuit, const std::string& environment,
                        bool debug, const std::vector<std::string>& positions);
// OR: whether the company of position 9 is obliged to receive credit
// invoices, and since when: one line in CFILESALIDA.
FlagList CONSULTAROBLIGADO(RunContext& run, const std::string& cuit,
                           const std::string& environment, bool debug,
                           const std::vector<std::string>& positions);
// ST: the state of WSFECRED (its dummy operation) and of WSAA (its WSDL
// fetched), without certificate or ticket, into "tamugfc_estado.csv".
FlagList CONSULTARESTADO(RunContext& run, const std::string& cuit, const std::string& environment,
                         bool debug, const std::vector<std::string>& positions);

}  // namespace vezorad
