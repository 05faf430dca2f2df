// SPDX-License-Identifier: Apache-2.0
#pragma once
// The order of elements that the current WSFECRED contract (wsfecred-v2.wsdl)
// allows in the requests the simulator serves, checked as the service's
// schema validator reports a violation: the first element out of place, or
// the first required element missing, as one entry of arrayErroresFormato
// with the validator's code and text (each text starting with a blank).
// Values are not looked at here; the service checks them afterwards.
//
// Child elements are unqualified (the contract has no elementFormDefault):
// a child written with a prefix is an element the contract does not know.
#include <optional>
#include <string>

#include "contract.h"
#include "soap_request.h"

namespace afipsim {

struct FormatError {
  std::string code;
  std::string description;
  friend bool operator==(const FormatError&, const FormatError&) = default;
};

// The first violation of the order of elements inside the request's
// operation element; nullopt when the order is sound, or when the operation
// (e.g. "consultarCtasCtesRequest") is not one the table holds.
std::optional<FormatError> check_element_order(const SoapRequest& request);

// The same by the given contract's table. The first contract's table holds
// only the operations served with the account's state (acceptance,
// rejections, total cancellation, state histories, delivery notes, the
// obligation to receive): the older operations keep the first contract's
// behaviour of an unchecked order.
std::optional<FormatError> check_element_order(const SoapRequest& request, Contract contract);

// Whether the table holds the operation's request element.
bool knows_request(const std::string& request_element);

}  // namespace afipsim
