// SPDX-License-Identifier: Apache-2.0
// The record of one run: what the command line, the environment and the
// installation settings said, the names of the run's files and the connection
// values of the chosen environment. The driver creates and fills it; every
// other layer only reads it (the connection fields are written when a query
// connects, `CSOURCE` when the certificate is extracted).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vezorad {

// The WSFECRED contract a run's requests follow.
enum class WsfecredContract {
  kV1,  // the first published contract: every request and file as always
  kV2,  // the current contract (accounts at the agent, ctaAgente,
        // filtroFecha, the WSDL's SOAPAction)
};

// The contract a WSFECRED_CONTRACT value names: "v1" or "v2", in either
// letter case. Nothing for any other value, which the driver refuses before
// a request is made.
inline std::optional<WsfecredContract> ParseWsfecredContract(std::string_view value) {
  if (value.size() != 2 || (value[0] != 'v' && value[0] != 'V')) return std::nullopt;
  if (value[1] == '1') return WsfecredContract::kV1;
  if (value[1] == '2') return WsfecredContract::kV2;
  return std::nullopt;
}

// Installation settings (vezorad.ini beside the program, VEZORAD_<KEY> wins).
struct InstallationSettings {
  std::string CUIT;                 // represented CUIT; empty when missing
  std::string WSAA_HOST_PROD = "wsaa.afip.gov.ar";
  std::string WSAA_HOST_TEST = "wsaahomo.afip.gov.ar";
  std::string WSFECRED_HOST_PROD = "serviciosjava.afip.gob.ar";
  std::string WSFECRED_HOST_TEST = "fwshomo.afip.gov.ar";
  std::string CA_FILE;              // empty: the system's store
  long CONNECT_TIMEOUT = 30;        // seconds
  long TIMEOUT = 300;               // seconds for a whole exchange
  std::string UI;                   // "gui" or "console"; empty: decided at start
  std::string BOX_LOG;              // path of the box log; empty: none
  std::string TLS_CIPHERS;          // empty: libcurl's default with the DH retry
  // The signing tool: a program name searched on the search path, or a path.
  std::string OPENSSL = "openssl";
  // WSFECRED contract the requests follow: "v1" (the first published one) or
  // "v2" (the current one), see ParseWsfecredContract. Kept as written; the
  // driver refuses any other value before a request is made.
  std::string WSFECRED_CONTRACT = "v1";
  // Seconds a start waits for the running copy of the same program file to
  // end before it gives up as "Program Already Running"; 0: it does not wait.
  long LOCK_WAIT = 0;
  // Not a key: "<path> - <system's reason>" when the settings file exists
  // but cannot be read (the defaults then stand); empty otherwise.
  std::string unreadable_file;
  // Largest WSFECRED answer taken, in MiB: a body that grows past it is
  // abandoned at once as an unexpected failure.
  long MAX_ANSWER_MB = 256;
  // "SI" (any letter case): the run's exit status tells its class of failure
  // (util/run_outcome.h); otherwise every run ends with status 0.
  bool EXIT_STATUS = false;
  // Path of the run's status file (JSON), relative ones in the output folder;
  // empty: none.
  std::string STATUS_FILE;
  // "SI" (any letter case): result files in RFC 4180 form (a field holding a
  // comma or a double quote enclosed in double quotes, inner quotes doubled).
  bool CSV_QUOTES = false;
};

struct RunSettings {
  bool LDEBUG = false;
  std::string CVERSION = "VEZORAD 1.2";
  std::string CTIPOSERVIDOR = "H";  // "P" production, "H" testing
  std::string CCERTIFICADO = "certif.pfx";
  bool LSILENCIOSO = true;
  std::string CPATHIN;               // folder prefix, empty = working folder
  std::string CPATHOUT;
  std::string CCERTIFICADOPASSWORD;  // secret: never shown, logged or written
  bool LXMLDIFERENCIADO = true;
  std::string CFILESALIDA = "tamucae.csv";
  std::string CFILEERROR = "tamuerro.txt";
  std::string CFILEXMLENVIADO = "pedido.xml";
  std::string CFILEXMLRECIBIDO = "respuesta.xml";
  std::string CFILEXMLREQUEST = "xmlrequest.xml";
  std::string CFILEXMLREQUESTFIRMADO = "xmlrequestfirmado.xml";
  std::string CFILEXMLRESPONSE = "xmlresponse.xml";
  std::string CCUITPROPIO;           // represented CUIT, 11 digits

  // Connection fields, filled by CONEXIONWS at every connection.
  std::string CWSNEGURL;
  std::string CWSAAURL;
  std::string CDESTINATIONDN;
  std::string CSERVICIOWEB;
  std::string CIDUNICO;
  std::string CTICKETFILE;  // ticket file of the represented CUIT and environment
  // Subject name of the certificate, built at every extraction.
  std::string CSOURCE;

  InstallationSettings install;

  // The contract of install.WSFECRED_CONTRACT; the first one for a value the
  // driver would have refused.
  WsfecredContract Contract() const {
    return ParseWsfecredContract(install.WSFECRED_CONTRACT).value_or(WsfecredContract::kV1);
  }
};

}  // namespace vezorad
