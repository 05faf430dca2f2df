// SPDX-License-Identifier: Apache-2.0
// The dispatch table's queries wired to the WSFECRED transactions. Compiled
// into the program only, so the driver's tests never reach a real query.
#include "driver/dispatch.h"
#include "actions/write_operations.h"
#include "queries/queries.h"

namespace vezorad {

// Gives each query one shared signature (run context, CUIT, environment, debug flag, value list),
// so the dispatch table can call any of them alike; each lambda hands the list on to its
// transaction, by position or whole.
Queries RealQueries() {
  using V = const std::vector<std::string>&;
  using S = const std::string&;
  Queries q;
  // The value list goes unused here, as for CONSULTARCOMITENTE: these transactions take no values.
  q.CONSULTARTABLAS = [](RunContext& r, S cuit, S env, bool debug, V) {
    CONSULTARTABLAS(r, cuit, env, debug);
  };
  // Values are taken by position with at(), so a list shorter than the six this call reads throws
  // std::out_of_range instead of reading past its end.
  q.CONSULTARCTASCTES = [](RunContext& r, S cuit, S env, bool debug, V v) {
    CONSULTARCTASCTES(r, cuit, env, debug, v.at(0), v.at(1), v.at(2), v.at(3), v.at(4), v.at(5));
  };
  q.CONSULTARCBTES = [](RunContext& r, S cuit, S env, bool debug, V v) {
    CONSULTARCBTES(r, cuit, env, debug, v.at(0), v.at(1), v.at(2), v.at(3), v.at(4), v.at(5));
  };
  q.CONSULTARCUENTA = [](RunContext& r, S cuit, S env, bool debug, V v) {
    CONSULTARCUENTA(r, cuit, env, debug, v.at(0), v.at(1), v.at(2), v.at(3));
  };
  q.CONSULTARMONTO = [](RunContext& r, S cuit, S env, bool debug, V v) {
    CONSULTARMONTO(r, cuit, env, debug, v.at(0), v.at(1));
  };
  q.INFORMARAGENTEDEPOSITO = [](RunContext& r, S cuit, S env, bool debug, V v) {
    INFORMARAGENTEDEPOSITO(r, cuit, env, debug, v.at(0), v.at(1), v.at(2), v.at(3), v.at(4),
                           v.at(5));
  };
  q.CONSULTARCOMITENTE = [](RunContext& r, S cuit, S env, bool debug, V) {
    CONSULTARCOMITENTE(r, cuit, env, debug);
  };
  q.CONSULTARFACTURASINFO = [](RunContext& r, S cuit, S env, bool debug, V v) {
    CONSULTARFACTURASINFO(r, cuit, env, debug, v.at(0), v.at(1), v.at(2), v.at(3), v.at(4),
                          v.at(5), v.at(6));
  };
  // The operation is looked up once, while the table is built, and the returned lambda keeps that
  // pointer for every later call.
  const auto write = [](std::string_view code) {
    const WriteOperation* operation = FindWriteOperation(code);
    return [operation](RunContext& r, S cuit, S env, bool debug, V v) {
      RunWrite(r, QueryCommon{cuit, env, debug}, *operation, v);
    };
  };
  // The five write transactions differ only in the operation code they look up; RunWrite gets the
  // whole value list.
  q.ACEPTARFECRED = write("AF");
  q.RECHAZARFECRED = write("RF");
  q.RECHAZARNOTADC = write("RN");
  q.INFORMARCANCELACIONTOTAL = write("CT");
  q.MODIFICAROPCIONTRANSFERENCIA = write("OT");
  // From here on, each query receives the whole value list and reads it itself.
  q.CONSULTARHISTORIALCTACTE = [](RunContext& r, S cuit, S env, bool debug, V v) {
    CONSULTARHISTORIALCTACTE(r, cuit, env, debug, v);
  };
  q.CONSULTARHISTORIALCBTE = [](RunContext& r, S cuit, S env, bool debug, V v) {
    CONSULTARHISTORIALCBTE(r, cuit, env, debug, v);
  };
  q.OBTENERREMITOS = [](RunContext& r, S cuit, S env, bool debug, V v) {
    OBTENERREMITOS(r, cuit, env, debug, v);
  };
  q.CONSULTAROBLIGADO = [](RunContext& r, S cuit, S env, bool debug, V v) {
    CONSULTAROBLIGADO(r, cuit, env, debug, v);
  };
  q.CONSULTARESTADO = [](RunContext& r, S cuit, S env, bool debug, V v) {
    CONSULTARESTADO(r, cuit, env, debug, v);
  };
  return q;
}

}  // namespace vezorad
