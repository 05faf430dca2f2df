// SPDX-License-Identifier: Apache-2.0
// The names of the result files the transactions write in the output folder,
// in one place: each query writes under these names, and the start-up deletes
// a transaction's files by them when a run stops before its transaction.
#pragma once

#include <string_view>

namespace vezorad::result_files {

// T: one file per table, in the order the previous run's tables are deleted.
inline constexpr std::string_view kCancellationForms = "tamugfc_tabla_formasdecancelacion.csv";
inline constexpr std::string_view kOperationAdjustments = "tamugfc_tabla_ajustesdeoperacion.csv";
inline constexpr std::string_view kWithholdingTypes = "tamugfc_tabla_tiposderetenciones.csv";
inline constexpr std::string_view kRejectionReasons = "tamugfc_tabla_motivosderechazo.csv";

inline constexpr std::string_view kCurrentAccounts = "tamugfc_listadoctasctes.csv";      // L1
inline constexpr std::string_view kVouchers = "tamugfc_listadocbtes.csv";                // L2
inline constexpr std::string_view kAccount = "tamugfc_listadocuenta.csv";                // CC
inline constexpr std::string_view kAccountDetail = "tamugfc_cuentadetalle.csv";          // CC
inline constexpr std::string_view kObligation = "tamugfc_consultarmonto.csv";            // M, MG
inline constexpr std::string_view kDepositaryAccounts = "tamugfc_tabla_cuentascomitente.csv";  // CO
inline constexpr std::string_view kDepositaryInvoices = "tamugfc_listadoinformados.csv";  // CF
inline constexpr std::string_view kAccountHistory = "tamugfc_historialctacte.csv";       // HC
inline constexpr std::string_view kVoucherHistory = "tamugfc_historialcomprobante.csv";  // HF
inline constexpr std::string_view kDeliveryNotes = "tamugfc_remitos.csv";                // RM
inline constexpr std::string_view kServiceState = "tamugfc_estado.csv";                  // ST

}  // namespace vezorad::result_files
