// SPDX-License-Identifier: Apache-2.0
#include "auth/connection.h"

#include "auth/ticket_cache.h"
#include "auth/rejected_ticket.h"
#include "auth/ticket_cause.h"
#include "util/call_chain.h"
#include "util/files.h"

namespace vezorad {

std::string WsaaHost(const RunSettings& s, const std::string& environment) {
  return environment == "P" ? s.install.WSAA_HOST_PROD : s.install.WSAA_HOST_TEST;
}

std::string WsfecredHost(const RunSettings& s, const std::string& environment) {
  return environment == "P" ? s.install.WSFECRED_HOST_PROD : s.install.WSFECRED_HOST_TEST;
}

void SetEndpoints(RunSettings& s, const std::string& environment) {
  const bool production = environment == "P";
  s.CWSNEGURL = "https://" + WsfecredHost(s, environment) + "/wsfecred/FECredService";
  if (production) {
    s.CWSAAURL = "https://" + WsaaHost(s, environment) + "/ws/services/LoginCms?WSDL";
    s.CDESTINATIONDN = "cn=wsaa,o=AFIP,c=AR,serialNumber=CUIT 33693450239";
  } else {
    s.CWSAAURL = "https://" + WsaaHost(s, environment) + "/ws/services/LoginCms";
    s.CDESTINATIONDN = "cn=wsaahomo,o=AFIP,c=AR,serialNumber=CUIT 33693450239";
  }
}

bool CONEXIONWS(RunContext& run, const std::string& cuit, const std::string& environment,
                bool /*debug*/, AccessTicket& ticket) {
  RoutineScope scope("CONEXIONWS");
  RunSettings& s = run.settings;
  const bool production = environment == "P";

  // Set before the ticket is sought: the ticket request reads them.
  SetEndpoints(s, environment);
  s.CSERVICIOWEB = "wsfecred";
  s.CIDUNICO = "8992896136";

  s.CTICKETFILE = s.CPATHOUT + "tamugfc_" + cuit + (production ? "_prod.tkt" : "_test.tkt");

  std::string cause;
  if (!LEERULTIMOTKT(run, s.CTICKETFILE, cuit, ticket, &cause)) {
    RaiseFailure(run, FailureClass::kCertificate);
    WarningBox(run, s.CVERSION,
               "PROBLEMAS CON EL TICKET DE ACCESO...\r\nNO SE PUEDE CONTINUAR...");
    // The line keeps its first words, so that callers matching on them go on
    // working, and names the cause after them.
    WRITEFILE(run, s.CFILEERROR, TicketProblemLine(cause));
    return false;
  }
  if (ticket.CTOKEN.empty() || ticket.CSIGN.empty()) {
    RaiseFailure(run, FailureClass::kCertificate);
    // A cached ticket without credentials is never used again: moved aside
    // like one the service refused, the next run asks for a new one.
    if (run.os.files.Exists(s.CTICKETFILE)) SetTicketAside(run, s.CTICKETFILE);
    WarningBox(run, s.CVERSION, "ERROR EN TOKEN O SIGN");
    // A failing run always leaves its line, also when its box went unseen.
    WRITEFILE(run, s.CFILEERROR, "ERROR EN TOKEN O SIGN");
    return false;
  }
  return true;
}

}  // namespace vezorad
