// SPDX-License-Identifier: Apache-2.0
#include "actions/write_outcome.h"

#include "soap/envelope.h"
#include "soap/xml_reader.h"
#include "util/result_line.h"
#include "util/values.h"

namespace vezorad {
namespace {

std::string_view LocalName(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string_view ParentName(const TXmlNode& node) {
  const TXmlNode* parent = node.oParent();
  return parent == nullptr ? std::string_view() : LocalName(parent->cName());
}

// The text of the first child element named `name`.
std::string ChildText(const TXmlNode& node, std::string_view name) {
  for (const TXmlNode* child = node.oChild(); child != nullptr; child = child->oNext()) {
    if (child->nType() == kXmlElement && LocalName(child->cName()) == name) {
      return ALLTRIM(child->cData());
    }
  }
  return {};
}

}  // namespace

WriteAnswer ReadWriteAnswer(std::string_view response) {
  WriteAnswer answer;
  TXmlDocument document;
  document.Read(response);
  answer.whole = ClosesEnvelope(document);

  bool result_seen = false;
  TXmlIterator walk(document.oRoot());
  for (const TXmlNode* node = walk.Next(); node != nullptr; node = walk.Next()) {
    if (node->nType() != kXmlElement) continue;
    const std::string_view name = LocalName(node->cName());
    const std::string_view parent = ParentName(*node);
    if (name == "resultado" && !result_seen) {
      result_seen = true;
      answer.result = ALLTRIM(node->cData());
    } else if ((name == "idFactura" && parent == "idCtaCte") || name == "idComprobante") {
      if (!answer.has_voucher) {
        answer.has_voucher = true;
        answer.voucher = VoucherId{ChildText(*node, "CUITEmisor"), ChildText(*node, "codTipoCmp"),
                                   ChildText(*node, "ptoVta"), ChildText(*node, "nroCmp")};
      }
    } else if (name == "codCtaCte" && parent == "idCtaCte") {
      if (answer.account_code.empty()) answer.account_code = ALLTRIM(node->cData());
    } else if (name == "codigoDescripcion" || name == "codigoDescripcionString") {
      WriteMessage::Kind kind;
      if (parent == "arrayErrores") {
        kind = WriteMessage::Kind::kError;
      } else if (parent == "arrayErroresFormato") {
        kind = WriteMessage::Kind::kFormatError;
      } else if (parent == "arrayObservaciones") {
        kind = WriteMessage::Kind::kObservation;
      } else {
        continue;
      }
      answer.messages.push_back(
          {kind, ChildText(*node, "codigo"), ChildText(*node, "descripcion")});
    } else if (name == "evento") {
      answer.messages.push_back({WriteMessage::Kind::kEvent, ChildText(*node, "codigo"),
                                 ChildText(*node, "descripcion")});
    } else if (name == "Fault") {
      answer.messages.push_back({WriteMessage::Kind::kFault, ChildText(*node, "faultcode"),
                                 ChildText(*node, "faultstring")});
    }
  }
  return answer;
}

std::string OutcomeLetter(const WriteAnswer& answer) {
  if (!answer.whole) return "X";
  if (answer.result == "A" || answer.result == "O" || answer.result == "R") return answer.result;
  for (const WriteMessage& message : answer.messages) {
    if (message.kind == WriteMessage::Kind::kError ||
        message.kind == WriteMessage::Kind::kFormatError ||
        message.kind == WriteMessage::Kind::kFault) {
      return "R";
    }
  }
  return "X";
}

std::pair<std::string, std::string> FirstMessage(const WriteAnswer& answer,
                                                 std::string_view letter) {
  if (letter == "X") return {"0", std::string(kUnknownOutcome)};
  using Kind = WriteMessage::Kind;
  const auto first = [&](std::initializer_list<Kind> kinds) -> const WriteMessage* {
    for (const WriteMessage& message : answer.messages) {
      for (Kind kind : kinds) {
        if (message.kind == kind) return &message;
      }
    }
    return nullptr;
  };
  const WriteMessage* message = first({Kind::kError, Kind::kFormatError, Kind::kFault});
  if (message == nullptr) message = first({Kind::kObservation});
  if (message == nullptr) message = first({Kind::kEvent});
  if (message == nullptr) return {"0", std::string(kNoObservations)};
  return {message->code, message->description};
}

std::string OutcomeLine(const RunContext& run, std::string_view code, const AccountId& request_id,
                       const WriteAnswer& answer, std::string_view letter) {
  // What a broken answer says of the account is not trusted.
  const bool known = letter != "X";
  const VoucherId& voucher = known && answer.has_voucher ? answer.voucher : request_id.voucher;
  std::string account = known ? answer.account_code : std::string();
  if (account.empty() && request_id.by_code) account = request_id.account_code;
  const auto [first_code, first_description] = FirstMessage(answer, letter);
  // Every value through the one field step of the result files.
  return ResultLine(run, {code, voucher.issuer_cuit, voucher.voucher_type, voucher.point_of_sale,
                         voucher.number, account, letter, first_code, first_description});
}

}  // namespace vezorad
