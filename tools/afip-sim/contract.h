// SPDX-License-Identifier: Apache-2.0
#pragma once
// The WSFECRED contract the simulator speaks.
//
//   v1  the first published contract: every answer and every check exactly as
//       the simulator has always given them (consultarCuentasComitente,
//       ctaComitente, whole lists in one answer).
//   v2  the current contract, published by both environments today:
//       consultarCuentasEnAgtDptoCltv, ctaAgente, filtroFecha, the agent's
//       report inside the voucher (infoTransferencia), opcionTransferencia,
//       and lists handed out in pages (nroPagina, hayMas). A request is held
//       against the contract's order of elements, and a request of the first
//       contract that the current one no longer knows gets the masked fault
//       that AFIP's gateway sends instead of the service's own.
namespace afipsim {

enum class Contract { v1, v2 };

}  // namespace afipsim
