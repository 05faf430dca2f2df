// SPDX-License-Identifier: Apache-2.0
// The walk of a current-account detail answer.
#pragma once

#include <string_view>

#include "util/run_context.h"

namespace vezorad {

// Writes to "tamugfc_listadocuenta.csv" in the output folder: the header line
// ("1", account code, state, state date and time), one invoice line per
// "factura" element ("2" and 29 fields, each filled by the last element of
// the invoice whose upper-case name begins with the field's test text, the
// tests tried in line order; the current contract's CBUAgtDptoCltv, which
// no test takes, fills the last field, CBUDEPAGO) and the summary line ("3", initial amount,
// balance, currency, last exchange rate). Header and summary values are the
// account's own elements: children of the "ctaCte" element (codCtaCte,
// importeInicial, saldo, codMoneda, cotizacionMonedaUlt) and of its
// "estadoCtaCte" (estado, fechaHoraEstado), names compared whole and without
// regard to case; one that is missing gives an empty value. Deletes
// "valores1.txt" first and, in debug mode, dumps every named node of the
// invoices into it.
//
// Then writes "tamugfc_cuentadetalle.csv": for the account ("ctaCte"), one
// line per element of each of its lists, each line starting with its type
// word: IVA (factura/arraySubtotalesIVA/subtotalIVA: codigo, baseImponible,
// importe), TRIBUTO (factura/arrayOtrosTributos/otroTributo: codigo,
// detalle, baseImponible, importe), MOTIVORECHAZO
// (factura/arrayMotivosRechazo/motivoRechazo: codMotivo, descMotivo,
// justificacion), NOTA (arrayNotasDCAsociadas/comprobante: the note's own
// 29 values), FORMACANCELACION (arrayFormasCancelacion/codigoDescripcion:
// codigo, descripcion), RETENCION (arrayRetenciones/retencion: codTipo,
// importe, porcentaje, descMotivo), AJUSTE (arrayAjustesOperacion/ajuste:
// codigo, importe); then always one TOTALES line (importeTotalNotasDC,
// importeCancelado, importeTotalRetPesos, importeEmbargoPesos,
// saldoAceptado). Every value is taken from its own place (direct children
// step by step), as received; a missing one is empty.
void DETALLECUENTA(RunContext& run, std::string_view response);

}  // namespace vezorad
