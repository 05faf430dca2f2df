// SPDX-License-Identifier: Apache-2.0
#pragma once
// The simulated WSFECRED: answers the operations of the first published
// contract (v1) or of the current one (v2, see contract.h) from a
// deterministic data set.
//
// Every request must carry a token and sign issued by the simulated WSAA for
// service wsfecred and still valid (else the service's SOAP fault,
// "ns3: Receiver" with a "[wscommon_NNN]" text, status 500), and a
// represented CUIT equal to the ticket certificate's (else an error list).
// Request values are checked as the service's schema does (error list
// arrayErroresFormato with Xerces codes); list queries without results get
// the observation 32767. Answers are one line with the real service's shape:
// `S:` envelope, the `info` header, `ns2:` response element, unqualified
// children, optional elements left out. Lists are produced on demand, part by
// part, so answers of hundreds of thousands of entries stay flat in memory.
//
// With the current contract, besides: a request of the first contract that
// the current one no longer knows (consultarCuentasComitente, or an
// informarFacturaAgtDptoCltv with the first contract's account elements) gets
// the masked fault before anything else is looked at; after the ticket, the
// order of the request's elements is held against the contract (one
// arrayErroresFormato entry for the first element out of place); and the
// lists of consultarCtasCtes and consultarComprobantes come in pages of
// page_size entries: request nroPagina (absent: 1; 0 or less: error 12011),
// answer nroPagina and hayMas (S while another page follows).
//
// The write operations (aceptarFECred, rechazarFECred, rechazarNotaDC,
// informarCancelacionTotalFECred and, with the current contract,
// modificarOpcionTransferencia) change the state of the account and of its
// vouchers, kept in an AccountLedger for the simulator's lifetime; every
// query shows the change. dummy answers without a ticket.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "contract.h"
#include "http_answer.h"
#include "ticket_issuer.h"

namespace afipsim {

struct FecredSettings {
  uint64_t seed = 1;
  size_t size = 10;
  Contract contract = Contract::v1;
  size_t page_size = 100;  // entries per page of a paged list (v2)
  // Every page says hayMas S, and a page past the end of the list starts
  // over at its first entry: a service that never stops paging (v2).
  bool endless_pages = false;
  // Debit notes that wait for the receiver's decision (see DataSet).
  bool pending_notes = false;
};

class PageCursors;
class AccountLedger;

class FecredService {
 public:
  FecredService(const TicketIssuer& issuer, FecredSettings settings);
  ~FecredService();
  // Thread-safe. The SOAPAction header names the operation of a request
  // whose Body is empty (dummy's request has no element).
  HttpAnswer handle(std::string_view request_body, int64_t now_ms, std::string_view soap_action = {}) const;
  // The service's SOAP fault (status 500) with the given faultstring.
  HttpAnswer fault(std::string_view text, int64_t now_ms) const;

 private:
  const TicketIssuer& issuer_;
  FecredSettings settings_;
  // Where each next page of a list starts, remembered while a client walks
  // the pages in order, so that a walk costs one pass over the data set.
  std::shared_ptr<PageCursors> cursors_;
  // What the write operations changed.
  std::shared_ptr<AccountLedger> ledger_;
};

}  // namespace afipsim
