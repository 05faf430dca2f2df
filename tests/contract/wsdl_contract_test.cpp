// SPDX-License-Identifier: Apache-2.0
// The contract check itself: the copies of AFIP's WSDLs are the published
// files, the embedded schemas compile, a request the service accepts passes
// and every kind of request the service refuses is caught.
#include "wsdl_contract.h"

#include <string>

#include <gtest/gtest.h>

namespace vezorad::contract {
namespace {

// The WSDL copies are found through a directory that the build defines.
const std::string kV1 = std::string(VEZORAD_CONTRACTS_DIR) + "/wsfecred-v1.wsdl";
const std::string kV2 = std::string(VEZORAD_CONTRACTS_DIR) + "/wsfecred-v2.wsdl";
// Must equal each WSDL's targetNamespace and the URI that Envelope binds to `rem`. The soapAction
// expected from OperationOf is this string followed by the operation name.
constexpr char kNs[] = "http://ar.gob.afip.wsfecred/FECredService/";

// A request envelope shaped like the program's, around `inner` (the lines
// after authRequest).
std::string Envelope(const std::string& element, const std::string& inner,
                     const std::string& element_prefix = "rem:") {
  // Lines end in CRLF. authRequest and its children are unprefixed and no default namespace is
  // declared, so they stay in no namespace. The default `element_prefix` "rem:" puts the request
  // element in kNs; "" leaves it unqualified.
  return "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:rem=\"http://ar.gob.afip.wsfecred/FECredService/\">\r\n"
         "   <soapenv:Header/>\r\n   <soapenv:Body>\r\n      <" +
         element_prefix + element +
         ">\r\n         <authRequest>\r\n            <token>PD94bWw=</token>\r\n"
         "            <sign>c2lnbg==</sign>\r\n"
         "            <cuitRepresentada>20111111112</cuitRepresentada>\r\n"
         "         </authRequest>\r\n" +
         inner + "      </" + element_prefix + element +
         ">\r\n   </soapenv:Body>\r\n</soapenv:Envelope>\r\n";
}

// The envelope cut where its Body closes.
std::string NotClosed(const std::string& envelope) {
  // rfind cuts just before the last closing Body tag, leaving Body and Envelope open; the parser
  // reports this as a premature end of data.
  return envelope.substr(0, envelope.rfind("</soapenv:Body>"));
}

// The schema expects cuitConsultada before fechaEmision and requires both, as the ordering and
// missing-element cases below show.
const std::string kAmount = "consultarMontoObligadoRecepcionRequest";
const std::string kAmountBody =
    "         <cuitConsultada>30222222223</cuitConsultada>\r\n"
    "         <fechaEmision>2024-05-21</fechaEmision>\r\n";

// The digests are build macros compared with pinned literals, so replacing a WSDL copy also means
// updating the literal beside it.
TEST(WsdlContract, CopiesAreThePublishedFiles) {
  // SHA-256 of the files as AFIP publishes them, computed when the build is
  // configured: a copy edited to let a request pass fails here.
  EXPECT_EQ(VEZORAD_WSDL_V1_SHA256,
            std::string("6bc7d1cbccea38015d864731a967dda50807d1bcfb3adac07e2da7a092374b80"));
  EXPECT_EQ(VEZORAD_WSDL_V2_SHA256,
            std::string("9389219ec9661d6093a6499aaca45c1fad5963ad93fd5eedc229dfc29b351fc7"));
}

// Both versions are checked in one test, and SCOPED_TRACE names the path that fails.
TEST(WsdlContract, SchemasCompileWithTheirNamespace) {
  for (const std::string& path : {kV1, kV2}) {
    SCOPED_TRACE(path);
    const WsdlContract contract(path);
    EXPECT_EQ(contract.target_namespace(), kNs);
    EXPECT_TRUE(contract.DeclaresElement("consultarComprobantesRequest"));
    // DeclaresElement must tell the request element apart from the operation named after it.
    EXPECT_FALSE(contract.DeclaresElement("consultarComprobantes"));
  }
  // A file that cannot be read makes the constructor throw before any schema work.
  EXPECT_THROW(WsdlContract(std::string(VEZORAD_CONTRACTS_DIR) + "/missing.wsdl"),
               std::runtime_error);
}

TEST(WsdlContract, AcceptsAWellFormedRequest) {
  for (const std::string& path : {kV1, kV2}) {
    SCOPED_TRACE(path);
    const WsdlContract contract(path);
    // A request the schema must accept: both children present, in order, inside a request element
    // prefixed with rem.
    const RequestCheck check = contract.Check(Envelope(kAmount, kAmountBody));
    EXPECT_TRUE(check.well_formed);
    EXPECT_TRUE(check.soap_envelope);
    EXPECT_EQ(check.request_element, kAmount);
    EXPECT_EQ(check.request_namespace, kNs);
    EXPECT_TRUE(check.valid);
    // Comparing with an empty vector also fails on any warning, not only on an invalid result.
    EXPECT_EQ(check.errors, std::vector<std::string>{});
  }
}

// Every way a request can break the contract, each with the part of the
// first message that names the fault (the wording around it is libxml2's).
TEST(WsdlContract, RefusesEveryKindOfFault) {
  // well_formed and soap_envelope record the stage Check is expected to reach, and `fault` is a
  // substring of the first message.
  const struct {
    const char* label;
    std::string envelope;
    bool well_formed;
    bool soap_envelope;
    std::string fault;  // found in the first message
  } cases[] = {
      {"elements out of order",
       Envelope(kAmount,
                "         <fechaEmision>2024-05-21</fechaEmision>\r\n"
                "         <cuitConsultada>30222222223</cuitConsultada>\r\n"),
       true, true,
       "Element 'fechaEmision': This element is not expected. Expected is ( "
       "cuitConsultada )."},
      {"required element missing",
       Envelope(kAmount, "         <cuitConsultada>30222222223</cuitConsultada>\r\n"), true, true,
       "Element '{http://ar.gob.afip.wsfecred/FECredService/}"
       "consultarMontoObligadoRecepcionRequest': Missing child element(s). Expected is ( "
       "fechaEmision )."},
      {"unknown element",
       Envelope(kAmount, kAmountBody + "         <nroPagina>2</nroPagina>\r\n"), true, true,
       "Element 'nroPagina': This element is not expected."},
      {"value outside its type",
       Envelope(kAmount,
                "         <cuitConsultada>30222222223</cuitConsultada>\r\n"
                "         <fechaEmision>21/05/2024</fechaEmision>\r\n"),
       true, true,
       "Element 'fechaEmision': '21/05/2024' is not a valid value of the atomic type "
       "'xs:date'."},
      {"CUIT of ten digits",
       Envelope(kAmount,
                "         <cuitConsultada>3022222222</cuitConsultada>\r\n"
                "         <fechaEmision>2024-05-21</fechaEmision>\r\n"),
       true, true,
       "Element 'cuitConsultada': [facet 'minExclusive'] The value '3022222222' must be "
       "greater than '9999999999'."},
      {"child qualified with the service namespace",
       Envelope(kAmount,
                "         <rem:cuitConsultada>30222222223</rem:cuitConsultada>\r\n"
                "         <fechaEmision>2024-05-21</fechaEmision>\r\n"),
       true, true,
       "Element '{http://ar.gob.afip.wsfecred/FECredService/}cuitConsultada': This "
       "element is not expected. Expected is ( cuitConsultada )."},
      {"request element outside the service namespace", Envelope(kAmount, kAmountBody, ""), true,
       true,
       "Element 'consultarMontoObligadoRecepcionRequest': No matching global declaration "
       "available"},
      {"operation the contract does not have",
       Envelope("consultarCuentasComitenteRequest", ""), true, true,
       "Element '{http://ar.gob.afip.wsfecred/FECredService/}"
       "consultarCuentasComitenteRequest': No matching global declaration available"},
      {"no Body",
       "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
       "<soapenv:Header/></soapenv:Envelope>",
       true, false, "not a SOAP 1.1 Envelope with exactly one element in its Body"},
      {"two elements in the Body",
       "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
       "<soapenv:Body><a/><b/></soapenv:Body></soapenv:Envelope>",
       true, false, "not a SOAP 1.1 Envelope with exactly one element in its Body"},
      {"SOAP 1.2 envelope",
       "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\">"
       "<env:Body><a/></env:Body></env:Envelope>",
       true, false, "not a SOAP 1.1 Envelope with exactly one element in its Body"},
      {"not well-formed", NotClosed(Envelope(kAmount, kAmountBody)), false, false,
       "Premature end of data in tag Body"},
  };
  // One contract serves every case, which also tests that Check does not depend on earlier calls.
  const WsdlContract contract(kV2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const RequestCheck check = contract.Check(c.envelope);
    EXPECT_EQ(check.well_formed, c.well_formed);
    EXPECT_EQ(check.soap_envelope, c.soap_envelope);
    // Every case must be invalid, whatever stage it stopped at.
    EXPECT_FALSE(check.valid);
    // ASSERT ends the whole test at the first case with no message, and the cases after it are
    // skipped.
    ASSERT_FALSE(check.errors.empty());
    // Matching a substring ignores the wording libxml2 puts around the fault; on failure the full
    // first message is printed.
    EXPECT_NE(check.errors.front().find(c.fault), std::string::npos) << check.errors.front();
  }
}

// The operation is found through the message that carries the element, so
// an element whose message is named otherwise is still found.
TEST(WsdlContract, FindsTheOperationAndSoapActionOfARequest) {
  // Each case points to one of the path constants, so both WSDL versions share one table.
  const struct {
    const std::string* wsdl;
    const char* element;
    const char* operation;  // nullptr: the contract has none
  } cases[] = {
      {&kV1, "consultarComprobantesRequest", "consultarComprobantes"},
      {&kV2, "consultarComprobantesRequest", "consultarComprobantes"},
      {&kV1, "consultarCuentasComitenteRequest", "consultarCuentasComitente"},
      {&kV2, "consultarCuentasComitenteRequest", nullptr},
      {&kV1, "consultarCuentasEnAgtDptoCltvRequest", nullptr},
      {&kV2, "consultarCuentasEnAgtDptoCltvRequest", "consultarCuentasEnAgtDptoCltv"},
      {&kV2, "consultarMontoObligadoRecepcionRequest", "consultarMontoObligadoRecepcion"},
      {&kV2, "consultarComprobantesResponse", nullptr},
      {&kV2, "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.wsdl + " " + c.element);
    // A fresh contract per case keeps the cases independent. The pairs show elements that one
    // version binds to an operation and the other does not.
    const WsdlContract contract(*c.wsdl);
    const std::optional<Operation> operation = contract.OperationOf(c.element);
    if (c.operation == nullptr) {
      // The empty name and the response element are both expected to find nothing.
      EXPECT_FALSE(operation.has_value());
      continue;
    }
    // ASSERT stops the test before an empty optional is dereferenced.
    ASSERT_TRUE(operation.has_value());
    EXPECT_EQ(operation->name, c.operation);
    // For consultarComprobantes, the expected soapAction is kNs followed by consultarComprobantes.
    EXPECT_EQ(operation->soap_action, std::string(kNs) + c.operation);
  }
}

}  // namespace
}  // namespace vezorad::contract
