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

// Sets the connection fields of the environment ("P" production, anything
// else testing) and fills `ticket` from the ticket cache. False after a
// failure it (or the cache) has reported.
bool CONEXIONWS(RunContext& run, const std::string& cuit, const std::string& environment,
                bool debug, AccessTicket& ticket);

}  // namespace vezorad
