// SPDX-License-Identifier: Apache-2.0
// The dispatch table: transaction code -> how the values are taken from the
// command line -> the query called. The driver holds the queries as plain
// functions, so tests can put recording stand-ins in their place; the real
// queries are wired in by the program's own file (real_queries.cpp).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/command_line.h"
#include "util/run_context.h"

namespace vezorad {

// A query: the three common arguments (represented CUIT, environment code,
// debug flag), then its values in the order of the table. What it returns is
// ignored.
using QueryFunction = std::function<void(RunContext& run, const std::string& cuit,
                                         const std::string& environment, bool debug,
                                         const std::vector<std::string>& values)>;

// How a code takes its values from the positions.
enum class ValueForm {
  kNone,                // nothing after the common three
  kRoleThen10To14,      // role ("Emisor" only for a position 9 of exactly "E"), 10..14
  kPositions9To10,
  kPositions9To12,
  kPositions9To14,
  kPositions9To15,
  kPosition9,
  kPositions9To13,
  kPositions9To23,      // the write transactions: every position after the code
};

struct DispatchEntry {
  std::string code;  // compared as a whole with position 8 trimmed and upper-cased
  ValueForm values;
  QueryFunction query;
  // False for a transaction that asks nothing of AFIP in the represented
  // CUIT's name (ST): the start-up does not require the certificate file.
  bool needs_certificate = true;
};

using DispatchTable = std::vector<DispatchEntry>;

// The queries of the program.
struct Queries {
  QueryFunction CONSULTARTABLAS;
  QueryFunction CONSULTARCTASCTES;
  QueryFunction CONSULTARCBTES;
  QueryFunction CONSULTARCUENTA;
  QueryFunction CONSULTARMONTO;
  QueryFunction INFORMARAGENTEDEPOSITO;
  QueryFunction CONSULTARCOMITENTE;
  QueryFunction CONSULTARFACTURASINFO;
  // The write transactions (src/actions).
  QueryFunction ACEPTARFECRED;
  QueryFunction RECHAZARFECRED;
  QueryFunction RECHAZARNOTADC;
  QueryFunction INFORMARCANCELACIONTOTAL;
  QueryFunction MODIFICAROPCIONTRANSFERENCIA;
  // The read-only queries beyond the first contract's.
  QueryFunction CONSULTARHISTORIALCTACTE;
  QueryFunction CONSULTARHISTORIALCBTE;
  QueryFunction OBTENERREMITOS;
  QueryFunction CONSULTAROBLIGADO;
  QueryFunction CONSULTARESTADO;
};

// T, L1, L2, CC, M, MG, I, CO, CF, HC, HF, RM, OR, ST and the writes AF, RF,
// RN, CT, OT, with their value forms and queries.
DispatchTable MakeDispatchTable(const Queries& queries);

// The entry of a transaction code (position 8 as given); nullptr when the
// code selects no query.
const DispatchEntry* FindDispatchEntry(const DispatchTable& table, std::string_view position8);

// The files in the output folder that the transaction of a code (position 8
// as given) deletes when it starts and writes its result to, besides the
// start-up's own ("tamucae.csv" and the others of its clean-up); empty for a
// code that selects no query.
std::vector<std::string_view> ResultFilesOf(std::string_view position8);

// The values a form takes from the positions, untrimmed.
std::vector<std::string> TakeValues(ValueForm form, const Positions& positions);

// The table wired to the real queries; defined by the program alone.
Queries RealQueries();

}  // namespace vezorad
