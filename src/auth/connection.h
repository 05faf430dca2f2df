// SPDX-License-Identifier: Apache-2.0
// Connection to a WSFECRED environment: endpoints, fixed request values and a
// usable access ticket.
#pragma once

#include <string>

#include "util/run_context.h"

namespace vezorad {

// Token and sign issued by WSAA; held by a query for its own duration.
struct AccessTicket {
  std::string CTOKEN;
  std::string CSIGN;
};

// Sets the addresses of the environment ("P" production, anything else
// testing): CWSNEGURL, CWSAAURL and CDESTINATIONDN. Needs no certificate or
// ticket.
void SetEndpoints(RunSettings& settings, const std::string& environment);

// The host (with its port, when the installation names one) of WSAA or
// WSFECRED in the environment.
std::string WsaaHost(const RunSettings& settings, const std::string& environment);
std::string WsfecredHost(const RunSettings& settings, const std::string& environment);

// Sets the connection fields of the environment ("P" production, anything
// else testing), CTICKETFILE among them, and fills `ticket` from the ticket
// cache. False after a failure it (or the cache) has reported; when no ticket
// could be had, the error file gets "PROBLEMAS CON EL TICKET DE ACCESO - "
// and the cause on one line.
bool CONEXIONWS(RunContext& run, const std::string& cuit, const std::string& environment,
                bool debug, AccessTicket& ticket);

}  // namespace vezorad
