// SPDX-License-Identifier: Apache-2.0
// The simulated WSFECRED's operations with state: the writes change the
// account and its vouchers as every query then shows, a write the state
// forbids is refused with 1108 and changes nothing, the values of a write
// are held to the schema, and the queries of the state's history, delivery
// notes, obligation and the service check answer in the contract's shapes
// (each answer held to the WSDL of its contract).
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>
#include <vector>

#include "data_set.h"
#include "fecred_service.h"
#include "wsdl_contract.h"

#ifndef AFIP_CONTRACT_V1
#error "AFIP_CONTRACT_V1 must name the first contract's WSDL"
#endif
#ifndef AFIP_CONTRACT_V2
#error "AFIP_CONTRACT_V2 must name the current contract's WSDL"
#endif

namespace afipsim {
namespace {

// Fixed clock for every test. The ticket below is valid from kNow - 1000 to kNow + 36000000, and
// text() adds 60000 per call, so one Service allows 600 calls through text() before its ticket
// expires.
constexpr int64_t kNow = 1716299920118LL;  // 2024-05-21T10:58:40.118-03:00
// Represented CUIT in every request. It equals the CUIT in the ticket issued in Service and the
// CUIT the DataSet copies are built for, so the data set's vouchers are seen from this party's
// side.
const std::string kCuit = "20000000001";
// Description the service pairs with error 1108, which the refusal checks below compare verbatim.
constexpr const char* kStateText = "El estado actual no le permite realizar esta operación.";

// Each contract's WSDL is parsed once, on first use, into a function-local static shared by every
// test; any contract other than v1 gets the current WSDL.
const vezorad::contract::WsdlContract& wsdl(Contract c) {
  static const vezorad::contract::WsdlContract kFirst(AFIP_CONTRACT_V1);
  static const vezorad::contract::WsdlContract kCurrent(AFIP_CONTRACT_V2);
  return c == Contract::v1 ? kFirst : kCurrent;
}

// Member order matters here. issuer and contract are declared before service, so they are built
// first, and FecredService keeps a reference to the issuer for its whole life.
struct Service {
  Contract contract;
  // All tickets of this fixture are issued and checked with this one issuer.
  TicketIssuer issuer{"secret"};
  FecredService service;
  // Filled in the constructor body, after service exists, because it needs the issuer.
  Credentials cred;
  // Clock of this fixture only; text() advances it and the direct handle() calls use kNow instead.
  int64_t now = kNow;
  // FecredSettings is built positionally: seed 1, size, contract, page_size, endless_pages off,
  // pending_notes. The order must follow the struct's field order.
  explicit Service(Contract c, size_t size = 20, bool pending_notes = true, size_t page_size = 100)
      : contract(c), service(issuer, FecredSettings{1, size, c, page_size, false, pending_notes}) {
    // Ticket for service wsfecred whose certificate carries kCuit, valid from one second before
    // kNow to ten hours after it.
    cred = issuer.issue({"SERIALNUMBER=CUIT 20000000001, CN=x", kCuit, "wsfecred", "1", kNow - 1000, kNow + 36000000});
  }
  // Request in the layout of a SOAP client, with CRLF and indentation. The body is pasted verbatim
  // after authRequest, so a test controls the order of the elements, which the current contract
  // checks.
  std::string envelope(const std::string& op, const std::string& body) const {
    return "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:rem=\"http://ar.gob.afip.wsfecred/FECredService/\">\r\n   <soapenv:Header/>\r\n   <soapenv:Body>\r\n"
           "      <rem:" + op + "Request>\r\n         <authRequest>\r\n            <token>" + cred.token +
           "</token>\r\n            <sign>" + cred.sign + "</sign>\r\n            <cuitRepresentada>" + kCuit +
           "</cuitRepresentada>\r\n         </authRequest>\r\n" + body + "      </rem:" + op +
           "Request>\r\n   </soapenv:Body>\r\n</soapenv:Envelope>\r\n";
  }
  // The answer, held to the contract's WSDL unless told otherwise; each
  // call happens one minute after the one before.
  std::string text(const std::string& op, const std::string& body, bool valid = true) {
    // The clock moves before the call, so the first call happens at kNow + 60000.
    now += 60000;
    // No SOAPAction is passed; the operation is named by the Body's element.
    const HttpAnswer a = service.handle(envelope(op, body), now);
    const std::string answer = a.full_body();
    // Passing valid = false skips both the status check and the schema check, for answers that are
    // expected to be format errors or faults.
    if (valid) {
      EXPECT_EQ(200, a.status) << answer;
      // Every schema error is gathered into one message so a failure shows all of them together.
      const auto verdict = wsdl(contract).Check(answer);
      std::string messages;
      for (const auto& m : verdict.errors) messages += m + "\n";
      // Only the first 800 characters of the answer are printed, since answers can be long.
      EXPECT_TRUE(verdict.valid) << op << "\n" << messages << answer.substr(0, 800);
    }
    return answer;
  }
};

// Every <name> element's text, in order, joined by blanks; an element
// holding elements (a voucher's estado holds estado) is skipped.
std::string values(const std::string& text, const std::string& name) {
  std::string out;
  const std::string open = "<" + name + ">", close = "</" + name + ">";
  // The search restarts one character after each hit, so nested elements of the same name are
  // found too. The pattern includes the closing '>', so "<estado>" never matches "<estadoCmp>",
  // and prefixed elements or elements with attributes are never counted.
  for (size_t p = text.find(open); p != std::string::npos; p = text.find(open, p + 1)) {
    const size_t from = p + open.size();
    // An element whose content starts with '<' holds elements and is skipped. For
    // "<estado><estado>Aceptado</estado>…", the outer one is skipped and the next search, from p +
    // 1, finds the inner one with text Aceptado.
    if (text.compare(from, 1, "<") == 0) continue;
    if (!out.empty()) out += ' ';
    // Text up to the next closing tag. If that tag is missing, find gives npos and substr keeps
    // the rest of the text.
    out += text.substr(from, text.find(close, from) - from);
  }
  return out;
}

// Declared ahead of the helpers; its definition follows id(), which it calls.
std::string by_id(const VoucherId& v);

// Names an account by its code.
std::string code(int64_t account) { return "<idCtaCte><codCtaCte>" + std::to_string(account) + "</codCtaCte></idCtaCte>"; }

// Voucher identification under the given element name (idFactura, idNota, idComprobante), with its
// four children in the schema's order.
std::string id(const std::string& element, const VoucherId& v) {
  return "<" + element + "><CUITEmisor>" + v.cuit_emisor + "</CUITEmisor><codTipoCmp>" + std::to_string(v.type) +
         "</codTipoCmp><ptoVta>" + std::to_string(v.pos) + "</ptoVta><nroCmp>" + std::to_string(v.number) +
         "</nroCmp></" + element + ">";
}

// One rejection motive with code, description and justification, shared by rechazarFECred and
// rechazarNotaDC.
const std::string kMotive =
    "<arrayMotivosRechazo><motivoRechazo><codMotivo>2</codMotivo><descMotivo>Diferencia de precio</descMotivo>"
    "<justificacion>El precio no incluye el flete</justificacion></motivoRechazo></arrayMotivosRechazo>";

// Names an account by its invoice instead of by its code.
std::string by_id(const VoucherId& v) { return "<idCtaCte>" + id("idFactura", v) + "</idCtaCte>"; }

// aceptarFECred body. Note confirmations go right after the account and extra goes at the end. The
// retention 902, total 1500.00, embargo 25.50 and balance 48500.00 are read back from
// consultarCtaCte after the acceptance.
std::string accept(int64_t account, const std::string& notes = "", const std::string& extra = "") {
  return code(account) + notes +
         "<arrayRetenciones><retencion><codTipo>902</codTipo><importe>1500.00</importe><porcentaje>3.00</porcentaje>"
         "<descMotivo>Ingresos brutos</descMotivo></retencion></arrayRetenciones>"
         "<importeTotalRetPesos>1500.00</importeTotalRetPesos><importeEmbargoPesos>25.50</importeEmbargoPesos>"
         "<saldoAceptado>48500.00</saldoAceptado><codMoneda>PES</codMoneda><cotizacionMonedaUlt>1"
         "</cotizacionMonedaUlt>" + extra;
}

// One cancellation form; its descripcion reappears in the account detail after a total
// cancellation.
const std::string kForms =
    "<arrayFormasCancelacion><codigoDescripcion><codigo>1</codigo><descripcion>Transferencia bancaria</descripcion>"
    "</codigoDescripcion></arrayFormasCancelacion>";

// One account code per Recepcionado voucher the represented CUIT receives. An account whose note
// also waits is therefore listed twice.
std::string receiver_pending(Service& s) {
  return values(s.text("consultarComprobantes",
                       "<rolCUITRepresentada>Receptor</rolCUITRepresentada><estadoCmp>Recepcionado</estadoCmp>"),
                "codCtaCte");
}

// A receiver's day, in both contracts: what waits, an acceptance with a
// retention and a confirmed note, a rejection, a note rejected, the total
// cancellation after payment, the history, and a second acceptance refused.
TEST(FecredServiceState, AReceiversDayChangesWhatEveryQueryShows) {
  // Each contract gets its own Service, so no state carries over from the v1 round to v2.
  for (Contract contract : {Contract::v1, Contract::v2}) {
    SCOPED_TRACE(contract == Contract::v1 ? "v1" : "v2");
    Service s(contract);
    // Same seed, size and CUIT as the service's settings, so d.voucher(i) is the voucher behind
    // account 1500000 + i that the service answers about.
    const DataSet d(1, 20, kCuit);
    // Invoices 1, 6, 9, 11, 16, 19 and the notes of 6 and 16 wait.
    EXPECT_EQ("1500001 1500006 1500006 1500009 1500011 1500016 1500016 1500019", receiver_pending(s));

    // Accepts account 1500016 and confirms its waiting note, voucher 17, which is why 1500016 was
    // listed twice above.
    const std::string accepted =
        s.text("aceptarFECred", accept(1500016, "<arrayConfirmarNotasDC><confirmarNota><acepta>S</acepta>" +
                                                    id("idNota", d.voucher(17).id) +
                                                    "</confirmarNota></arrayConfirmarNotasDC>"));
    EXPECT_EQ("A", values(accepted, "resultado"));
    // The answer repeats the account's identification.
    EXPECT_NE(std::string::npos, accepted.find("<idCtaCte><codCtaCte>1500016</codCtaCte></idCtaCte>"));
    // Rejects account 1500001, naming it by its invoice, voucher 1.
    EXPECT_EQ("A", values(s.text("rechazarFECred", by_id(d.voucher(1).id) + kMotive), "resultado"));
    // Rejects voucher 7, the waiting note that put 1500006 in the list twice.
    const std::string note = s.text("rechazarNotaDC", id("idComprobante", d.voucher(7).id) + kMotive);
    EXPECT_EQ("A", values(note, "resultado"));
    // The note's identification is followed directly by its resultado.
    EXPECT_NE(std::string::npos, note.find(id("idComprobante", d.voucher(7).id) + "<resultado>A</resultado>"));

    // 1500001 and both entries of 1500016 are gone, and 1500006 remains once, for its invoice, now
    // that its note is rejected.
    EXPECT_EQ("1500006 1500009 1500011 1500019", receiver_pending(s));
    const std::string detail = s.text("consultarCtaCte", code(1500016));
    // States of the account, then its invoice and its confirmed note.
    EXPECT_EQ("Aceptada Aceptado Aceptado", values(detail, "estado"));
    // One tipoAcep for the invoice and one for the note.
    EXPECT_EQ("Expresa Expresa", values(detail, "tipoAcep"));
    EXPECT_EQ("902", values(detail, "codTipo"));
    EXPECT_EQ("48500.00", values(detail, "saldoAceptado"));
    EXPECT_EQ("1500.00", values(detail, "importeTotalRetPesos"));
    EXPECT_EQ("25.50", values(detail, "importeEmbargoPesos"));

    // Reports payment of the whole accepted balance.
    const std::string cancelled =
        s.text("informarCancelacionTotalFECred", code(1500016) + kForms + "<importeCancelacion>48500.00</importeCancelacion>");
    EXPECT_EQ("A", values(cancelled, "resultado"));
    const std::string after = s.text("consultarCtaCte", code(1500016));
    // Later estado values belong to the vouchers; the first 14 characters are the account's state.
    EXPECT_EQ("CanceladaTotal", values(after, "estado").substr(0, 14));
    EXPECT_EQ("0.00", values(after, "saldo"));
    EXPECT_EQ("48500.00", values(after, "importeCancelado"));
    EXPECT_EQ("Transferencia bancaria", values(after, "descripcion"));

    // A CanceladaTotal account can no longer be accepted.
    const std::string again = s.text("aceptarFECred", accept(1500016));
    EXPECT_EQ("R", values(again, "resultado"));
    EXPECT_EQ("1108", values(again, "codigo"));
    EXPECT_EQ(kStateText, values(again, "descripcion"));

    const std::string history = s.text("consultarHistorialEstadosCtaCte", code(1500016));
    // The refused acceptance leaves no entry in the history.
    EXPECT_EQ("Modificable Aceptada CanceladaTotal", values(history, "estado"));
    // substr(19) drops "PendienteRecepcion " (18 letters and the blank), leaving the states after
    // reception.
    EXPECT_EQ("Recepcionado Rechazado",
              values(s.text("consultarHistorialEstadosComprobante", id("idComprobante", d.voucher(7).id)), "estado")
                  .substr(19));
    const std::string accounts =
        s.text("consultarCtasCtes", "<rolCUITRepresentada>Receptor</rolCUITRepresentada>");
    // All eight accounts received by kCuit. 1500004 and 1500014 are already Aceptada in the data
    // set; 1500001 and 1500016 show today's writes.
    EXPECT_EQ("1500001 1500004 1500006 1500009 1500011 1500014 1500016 1500019", values(accounts, "codCtaCte"));
    EXPECT_EQ("Rechazada Aceptada Modificable Modificable Modificable Aceptada CanceladaTotal Modificable",
              values(accounts, "estado"));
  }
}

// Writes the state, the party or the data set refuse: R with the error, the
// request's identification repeated, and nothing changed.
TEST(FecredServiceState, RefusedWritesChangeNothing) {
  const DataSet d(1, 20, kCuit);
  // One refused write: its operation and body, and the error code and description expected back.
  struct Case {
    const char* what;
    const char* op;
    std::string body;
    const char* code;
    const char* text;
  };
  // Account codes are 1500000 + the data set index, so 1500004 is accepted, 1500006 is rejected
  // and 1500008 is cancelled but issued by kCuit.
  const std::vector<Case> cases = {
      {"accept an issued invoice", "aceptarFECred", accept(1500000), "1105",
       "La CUIT representada no es el comprador de la factura de crédito."},
      {"accept an accepted account", "aceptarFECred", accept(1500004), "1108", kStateText},
      {"accept a rejected account", "aceptarFECred", accept(1500006, "", ""), "1108", kStateText},
      {"accept an unknown account", "aceptarFECred", accept(1599999), "1102",
       "La cuenta corriente indicada no existe para la CUIT representada."},
      {"confirm a note of another account", "aceptarFECred",
       accept(1500001, "<arrayConfirmarNotasDC><confirmarNota><acepta>S</acepta>" + id("idNota", d.voucher(7).id) +
                           "</confirmarNota></arrayConfirmarNotasDC>"),
       "1103", "La nota indicada no está asociada a la cuenta corriente."},
      {"reject an accepted account", "rechazarFECred", code(1500004) + kMotive, "1108", kStateText},
      {"reject an issued invoice", "rechazarFECred", code(1500000) + kMotive, "1105",
       "La CUIT representada no es el comprador de la factura de crédito."},
      {"reject an invoice as a note", "rechazarNotaDC", id("idComprobante", d.voucher(1).id) + kMotive, "1104",
       "El comprobante indicado no es una nota de débito o crédito."},
      {"reject an issued note", "rechazarNotaDC", id("idComprobante", d.voucher(3).id) + kMotive, "1105",
       "La CUIT representada no es el comprador de la factura de crédito."},
      {"cancel an open account", "informarCancelacionTotalFECred",
       code(1500001) + kForms + "<importeCancelacion>1.00</importeCancelacion>", "1108", kStateText},
      {"cancel a cancelled account", "informarCancelacionTotalFECred",
       code(1500008) + kForms + "<importeCancelacion>1.00</importeCancelacion>", "1105",
       "La CUIT representada no es el comprador de la factura de crédito."},
  };
  for (Contract contract : {Contract::v1, Contract::v2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (contract == Contract::v1 ? " v1" : " v2"));
      // A fresh Service per case, without waiting notes, so no earlier case's write can hide or
      // cause a change.
      Service s(contract, 20, false);
      // States of every received account before the write.
      const std::string before = s.text("consultarCtasCtes", "<rolCUITRepresentada>Receptor</rolCUITRepresentada>");
      const std::string answer = s.text(c.op, c.body);
      EXPECT_EQ("R", values(answer, "resultado"));
      EXPECT_EQ(c.code, values(answer, "codigo"));
      EXPECT_EQ(c.text, values(answer, "descripcion"));
      // Equal state lists mean the refused write changed nothing any account list shows.
      EXPECT_EQ(values(before, "estado"),
                values(s.text("consultarCtasCtes", "<rolCUITRepresentada>Receptor</rolCUITRepresentada>"), "estado"));
    }
  }
}

// Values the schema refuses are format errors (resultado R) and never reach
// the state; the first contract knows neither informaCBU nor the transfer
// option.
TEST(FecredServiceState, ValuesAreHeldToTheSchema) {
  struct Case {
    const char* what;
    Contract contract;
    const char* op;
    std::string body;
    std::string codes;  // every codigo of the answer
  };
  // descMotivo "ab" is shorter than the schema allows.
  const std::string motive2 =
      "<arrayMotivosRechazo><motivoRechazo><codMotivo>2</codMotivo><descMotivo>ab</descMotivo>"
      "<justificacion>Sin flete</justificacion></motivoRechazo></arrayMotivosRechazo>";
  // Each case names the contract whose schema refuses its value.
  const std::vector<Case> cases = {
      {"three decimals", Contract::v2, "aceptarFECred",
       code(1500001) + "<saldoAceptado>10.123</saldoAceptado><codMoneda>PES</codMoneda><cotizacionMonedaUlt>1"
                       "</cotizacionMonedaUlt>",
       "cvc-fractionDigits-valid cvc-type.3.1.3"},
      {"fourteen integer digits", Contract::v1, "aceptarFECred",
       code(1500001) + "<saldoAceptado>12345678901234</saldoAceptado><codMoneda>PES</codMoneda>"
                       "<cotizacionMonedaUlt>1</cotizacionMonedaUlt>",
       "cvc-maxInclusive-valid cvc-type.3.1.3"},
      {"a two-character text", Contract::v2, "rechazarFECred", code(1500001) + motive2,
       "cvc-minLength-valid cvc-type.3.1.3"},
      {"a short CBU", Contract::v2, "aceptarFECred",
       accept(1500001, "", "<informaCBU>S</informaCBU><CBUComprador>011059952000000123456</CBUComprador>"),
       "cvc-length-valid cvc-type.3.1.3"},
      {"informaCBU with the first contract", Contract::v1, "aceptarFECred",
       accept(1500001, "", "<informaCBU>S</informaCBU>"), "cvc-complex-type.2.4.d"},
      {"cancellation type", Contract::v2, "aceptarFECred",
       code(1500001) + "<tipoCancelacion>TOTAL</tipoCancelacion><saldoAceptado>1</saldoAceptado><codMoneda>PES"
                       "</codMoneda><cotizacionMonedaUlt>1</cotizacionMonedaUlt>",
       "cvc-enumeration-valid cvc-type.3.1.3"},
      {"transfer option", Contract::v2, "modificarOpcionTransferencia",
       code(1500000) + "<opcionTransferencia>XYZ</opcionTransferencia>", "cvc-enumeration-valid cvc-type.3.1.3"},
      {"percentage over 100", Contract::v2, "aceptarFECred",
       code(1500001) + "<arrayRetenciones><retencion><codTipo>1</codTipo><importe>1</importe><porcentaje>100.5"
                       "</porcentaje></retencion></arrayRetenciones><saldoAceptado>1</saldoAceptado><codMoneda>PES"
                       "</codMoneda><cotizacionMonedaUlt>1</cotizacionMonedaUlt>",
       "cvc-maxInclusive-valid cvc-type.3.1.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh service per case; account 1500001 is the one every case then checks.
    Service s(c.contract, 20, false);
    // A refused value makes an answer the schema refuses too when the value
    // is repeated in it; only the lists are compared.
    const std::string answer = s.text(c.op, c.body, false);
    EXPECT_EQ("R", values(answer, "resultado"));
    // A refused simple value yields two codes, its facet's and cvc-type.3.1.3. An element the
    // contract does not know yields only cvc-complex-type.2.4.d.
    EXPECT_EQ(c.codes, values(answer, "codigo"));
    // Account 1500001 still Modificable shows that the refused request never reached the state;
    // the first 11 characters are the account's state.
    EXPECT_EQ("Modificable", values(s.text("consultarCtaCte", code(1500001)), "estado").substr(0, 11));
  }
  // The first contract has no modificarOpcionTransferencia, so the request is answered with the
  // 500 fault.
  Service first(Contract::v1);
  const HttpAnswer unknown =
      first.service.handle(first.envelope("modificarOpcionTransferencia", code(1500000) +
                                                                              "<opcionTransferencia>SCA</opcionTransferencia>"),
                           kNow);
  EXPECT_EQ(500, unknown.status);
  EXPECT_NE(std::string::npos, unknown.body.find("Cannot find dispatch method"));
}

// The issuer changes the transfer option while the account is open or
// accepted; L1's filter and the vouchers show the new option.
TEST(FecredServiceState, TransferOptionChangesForTheIssuer) {
  Service s(Contract::v2, 20, false);
  const DataSet d(1, 20, kCuit);
  // Account 1500000 is issued by kCuit, which is why accepting it gives 1105 elsewhere, and it
  // starts with option ADC.
  EXPECT_EQ("ADC", values(s.text("consultarCtaCte", code(1500000)), "opcionTransferencia"));
  // The account is named by its invoice, voucher 0.
  EXPECT_EQ("A", values(s.text("modificarOpcionTransferencia",
                               by_id(d.voucher(0).id) + "<opcionTransferencia>SCA</opcionTransferencia>"),
                        "resultado"));
  EXPECT_EQ("SCA", values(s.text("consultarCtaCte", code(1500000)), "opcionTransferencia"));
  const std::string sca = s.text("consultarCtasCtes",
                                 "<rolCUITRepresentada>Emisor</rolCUITRepresentada><opcionTransferencia>SCA"
                                 "</opcionTransferencia>");
  // With its option now SCA, 1500000 joins 1500008 and 1500018 under the issuer's SCA filter.
  EXPECT_EQ("1500000 1500008 1500018", values(sca, "codCtaCte"));
  struct Case {
    int64_t account;
    const char* code;
  };
  // 1500002 is accepted and may change its option, so no codigo is expected. 1500005
  // (InformadaAgDpto) and 1500008 (CanceladaTotal) are refused with 1108, and 1500001, received by
  // kCuit, with 1106.
  for (const Case& c : {Case{1500002, ""}, Case{1500005, "1108"}, Case{1500008, "1108"}, Case{1500001, "1106"}}) {
    SCOPED_TRACE(c.account);
    const std::string answer =
        s.text("modificarOpcionTransferencia", code(c.account) + "<opcionTransferencia>SCA</opcionTransferencia>");
    EXPECT_EQ(c.code, values(answer, "codigo"));
    // An empty expected code means the write is accepted without any codigo.
    EXPECT_EQ(*c.code ? "R" : "A", values(answer, "resultado"));
  }
  // The state does not change with the option: no entry in the history.
  EXPECT_EQ("Modificable", values(s.text("consultarHistorialEstadosCtaCte", code(1500000)), "estado"));
}

// Each state of the data set has its own history, oldest first, ending in
// the current state at its fechaHoraEstado.
TEST(FecredServiceState, HistoriesOfTheDataSet) {
  const DataSet d(1, 20, kCuit);
  for (Contract contract : {Contract::v1, Contract::v2}) {
    Service s(contract, 20, false);
    struct Case {
      size_t index;
      const char* account;  // states of the account (invoices only)
      const char* voucher;  // states of the voucher
    };
    // Index 3 is a note, which has no account of its own, so only its voucher history is checked.
    const std::vector<Case> cases = {
        {0, "Modificable", "PendienteRecepcion Recepcionado"},
        {2, "Modificable Aceptada", "PendienteRecepcion Recepcionado Aceptado"},
        {3, nullptr, "PendienteRecepcion Recepcionado Aceptado"},
        {5, "Modificable Aceptada InformadaAgDpto", "PendienteRecepcion Recepcionado Aceptado InformadaAgDpto"},
        {6, "Modificable Rechazada", "PendienteRecepcion Recepcionado Rechazado"},
        {8, "Modificable Aceptada CanceladaTotal", "PendienteRecepcion Recepcionado Aceptado"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.index);
      const std::string voucher =
          s.text("consultarHistorialEstadosComprobante", id("idComprobante", d.voucher(c.index).id));
      EXPECT_EQ(c.voucher, values(voucher, "estado"));
      const std::string times = values(voucher, "fechaHoraEstado");
      // The last timestamp in the history, after the final blank, is the voucher's current state
      // time from the data set.
      EXPECT_EQ(format_day_time(d.voucher(c.index).state_day, d.voucher(c.index).state_second),
                times.substr(times.rfind(' ') + 1));
      if (c.account) {
        // The account of voucher i has code 1500000 + i.
        const std::string account = s.text("consultarHistorialEstadosCtaCte", code(1500000 + static_cast<int64_t>(c.index)));
        EXPECT_EQ(c.account, values(account, "estado"));
        const std::string account_times = values(account, "fechaHoraEstado");
        const Account a = d.account(c.index);
        EXPECT_EQ(format_day_time(a.state_day, a.state_second), account_times.substr(account_times.rfind(' ') + 1));
      }
    }
    // An unknown account gets error 1102; the answer is read without the schema check.
    const std::string unknown = s.text("consultarHistorialEstadosCtaCte", code(1599999), false);
    EXPECT_EQ("1102", values(unknown, "codigo"));
  }
}

// Delivery notes, the obligation to receive and the service check, in both
// contracts.
TEST(FecredServiceState, DeliveryNotesObligationAndServiceCheck) {
  const DataSet d(1, 20, kCuit);
  for (Contract contract : {Contract::v1, Contract::v2}) {
    Service s(contract, 20, false);
    struct Case {
      size_t index;
      const char* numbers;
    };
    // Vouchers 0, 1 and 9 have delivery notes with these numbers; vouchers 2 and 3 have none, so
    // no nroCmp appears.
    for (const Case& c : {Case{0, "1 2"}, Case{1, "3 4"}, Case{9, "19"}, Case{2, ""}, Case{3, ""}}) {
      SCOPED_TRACE(c.index);
      const std::string answer = s.text("obtenerRemitos", id("idComprobante", d.voucher(c.index).id));
      EXPECT_EQ(c.numbers, values(answer, "nroCmp"));
      if (*c.numbers) {
        // Only the first delivery note's type is compared.
        EXPECT_EQ("91", values(answer, "codTipoCmp").substr(0, 2));
      }
    }
    // An identification no voucher has: voucher 0's with its point of sale moved by one.
    VoucherId unknown = d.voucher(0).id;
    unknown.pos += 1;
    EXPECT_EQ("1102", values(s.text("obtenerRemitos", id("idComprobante", unknown)), "codigo"));

    // Joins respuesta and desde of the same query, asked twice.
    EXPECT_EQ("S 2019-01-01", values(s.text("consultarObligadoRecepcion", "<cuitConsultada>30222222223</cuitConsultada>"),
                                     "respuesta") + " " +
                                  values(s.text("consultarObligadoRecepcion", "<cuitConsultada>30222222223</cuitConsultada>"),
                                         "desde"));
    // A CUIT not obliged gets N and no desde element, which values turns into an empty string.
    const std::string no = s.text("consultarObligadoRecepcion", "<cuitConsultada>30000000003</cuitConsultada>");
    EXPECT_EQ("N", values(no, "respuesta"));
    EXPECT_EQ("", values(no, "desde"));

    // dummy needs no ticket: an empty Body named by the SOAPAction, or a
    // dummy element.
    const std::string empty =
        "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Header/>"
        "<soapenv:Body/></soapenv:Envelope>";
    // The SOAPAction is accepted both with and without quotes.
    for (const std::string& action : {std::string("\"http://ar.gob.afip.wsfecred/FECredService/dummy\""),
                                      std::string("http://ar.gob.afip.wsfecred/FECredService/dummy")}) {
      const HttpAnswer a = s.service.handle(empty, kNow, action);
      EXPECT_EQ(200, a.status);
      // The dummy answer is read through a.body and still held to the contract's WSDL.
      EXPECT_TRUE(wsdl(contract).Check(a.body).valid) << a.body;
      EXPECT_NE(std::string::npos, a.body.find("<ns2:dummyResponse xmlns:ns2=\"http://ar.gob.afip.wsfecred/FECredService/\">"
                                               "<dummyReturn><appserver>OK</appserver><authserver>OK</authserver>"
                                               "<dbserver>OK</dbserver></dummyReturn></ns2:dummyResponse>"));
    }
    // A dummy element with no Header and no authRequest is answered as well.
    const HttpAnswer element = s.service.handle(
        "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:rem=\"http://ar.gob.afip.wsfecred/FECredService/\"><soapenv:Body><rem:dummy/></soapenv:Body>"
        "</soapenv:Envelope>",
        kNow);
    EXPECT_EQ("OK OK OK", values(element.body, "appserver") + " " + values(element.body, "authserver") + " " +
                              values(element.body, "dbserver"));
    // An empty Body named as any other operation, with no ticket, gets the 500 fault.
    EXPECT_EQ(500, s.service.handle(empty, kNow, "http://ar.gob.afip.wsfecred/FECredService/consultarCtaCte").status);
  }
}

// The account detail can carry every list of an account at once: two IVA
// subtotals, two other taxes, an associated note and a retention.
TEST(FecredServiceState, AccountDetailWithEveryList) {
  for (Contract contract : {Contract::v1, Contract::v2}) {
    Service s(contract, 20, false);
    // Account 1500012 is the one that carries every list at once.
    const std::string detail = s.text("consultarCtaCte", code(1500012));
    // IVA 21 % and 10.5 %, then the perception and the municipal tax, on the
    // invoice and again on its note.
    EXPECT_EQ("5 4 7 3 5 4 7 3", values(detail, "codigo").substr(0, 15));
    EXPECT_NE(std::string::npos, detail.find("<arrayNotasDCAsociadas><comprobante>"));
    EXPECT_EQ("902", values(detail, "codTipo"));
    size_t other = 0;
    // Counts every otroTributo element, on the invoice and on its note.
    for (size_t p = detail.find("<otroTributo>"); p != std::string::npos; p = detail.find("<otroTributo>", p + 1)) ++other;
    EXPECT_EQ(4u, other);  // two on the invoice, two on its note
  }
}

// Every operation of each contract's WSDL is served by the simulator in that
// contract's mode: none is answered "Cannot find dispatch method".
TEST(FecredServiceState, ServesEveryOperationOfEachContract) {
  struct Case {
    Contract contract;
    const char* wsdl_path;
    size_t operations;
  };
  // The v1 WSDL declares 20 operations and the v2 WSDL 21.
  for (const Case& c : {Case{Contract::v1, AFIP_CONTRACT_V1, 20}, Case{Contract::v2, AFIP_CONTRACT_V2, 21}}) {
    SCOPED_TRACE(c.wsdl_path);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(c.wsdl_path));
    std::vector<std::string> names;
    // Operation names come from the portType; the lookup depends on the WSDL using the wsdl:
    // prefix.
    for (pugi::xml_node op : doc.child("wsdl:definitions").child("wsdl:portType").children("wsdl:operation")) {
      names.push_back(op.attribute("name").value());
    }
    EXPECT_EQ(c.operations, names.size());
    Service s(c.contract);
    for (const std::string& op : names) {
      SCOPED_TRACE(op);
      // A request with only authRequest may get an error list, but it must come back as the
      // operation's own response element, not the dispatch fault.
      const HttpAnswer a = s.service.handle(s.envelope(op, ""), kNow);
      const std::string body = a.full_body();
      EXPECT_EQ(std::string::npos, body.find("Cannot find dispatch method")) << body;
      // The blank after Response requires the element to carry attributes, as the response
      // element's namespace declaration does.
      EXPECT_NE(std::string::npos, body.find("<ns2:" + op + "Response ")) << body.substr(0, 400);
    }
  }
}

// A page asked for after a write holds what the list holds now, even when
// the page before it was walked before the write.
TEST(FecredServiceState, PagesAfterAWriteFollowTheNewState) {
  const std::string pending =
      "<rolCUITRepresentada>Receptor</rolCUITRepresentada><estadoCmp>Recepcionado</estadoCmp>";
  // Two services with pages of 2 entries; walked reads pages 1 and 2 before the write, fresh does
  // not.
  Service walked(Contract::v2, 20, true, 2), fresh(Contract::v2, 20, true, 2);
  walked.text("consultarComprobantes", pending + "<nroPagina>1</nroPagina>");
  walked.text("consultarComprobantes", pending + "<nroPagina>2</nroPagina>");
  for (Service* s : {&walked, &fresh}) {
    EXPECT_EQ("A", values(s->text("rechazarFECred", code(1500001) + kMotive), "resultado"));
  }
  // Before the write the list was 1, 6, 6, 9, 11, 16, 16, 19, so page 2 was 6 and 9. After
  // rejecting 1500001 it is 6, 6, 9, 11, …, so page 2 is now 9 and 11; a cursor left from the
  // earlier walk must not be reused.
  const std::string page = values(walked.text("consultarComprobantes", pending + "<nroPagina>2</nroPagina>"), "codCtaCte");
  EXPECT_EQ(values(fresh.text("consultarComprobantes", pending + "<nroPagina>2</nroPagina>"), "codCtaCte"), page);
  EXPECT_EQ("1500009 1500011", page);
}

}  // namespace
}  // namespace afipsim
