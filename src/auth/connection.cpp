#include "auth/connection.h"

#include "auth/ticket_cache.h"
#include "auth/ticket_cause.h"
#include "util/call_chain.h"
#include "util/files.h"

namespace vezorad {

bool CONEXIONWS(RunContext& run, const std::string& cuit, const std::string& environment,
                bool /*debug*/, AccessTicket& ticket) {
  RoutineScope scope("CONEXIONWS");
  RunSettings& s = run.settings;
  const InstallationSettings& hosts = s.install;
  const bool production = environment == "P";

  // Set before the ticket is sought: the ticket request reads them.
  if (production) {
    s.CWSNEGURL = "https://" + hosts.WSFECRED_HOST_PROD + "/wsfecred/FECredService";
    s.CWSAAURL = "https://" + hosts.WSAA_HOST_PROD + "/ws/services/LoginCms?WSDL";
    s.CDESTINATIONDN = "cn=wsaa,o=AFIP,c=AR,serialNumber=CUIT 33693450239";
  } else {
    s.CWSNEGURL = "https://" + hosts.WSFECRED_HOST_TEST + "/wsfecred/FECredService";
    s.CWSAAURL = "https://" + hosts.WSAA_HOST_TEST + "/ws/services/LoginCms";
    s.CDESTINATIONDN = "cn=wsaahomo,o=AFIP,c=AR,serialNumber=CUIT 33693450239";
  }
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
    WarningBox(run, s.CVERSION, "ERROR EN TOKEN O SIGN");
    // A failing run always leaves its line, also when its box went unseen.
    WRITEFILE(run, s.CFILEERROR, "ERROR EN TOKEN O SIGN");
    return false;
  }
  return true;
}

}  // namespace vezorad
