#include "queries/account_identification.h"

#include <array>

#include "queries/operation.h"
#include "util/values.h"

namespace vezorad {

namespace {

std::string Position(const std::vector<std::string>& values, std::size_t index) {
  return index < values.size() ? ALLTRIM(values[index]) : std::string();
}

std::string VoucherLines(const AccountIdentification& id, std::string_view element, int indent) {
  std::string lines = EnvelopeLine(indent, "<" + std::string(element) + ">");
  lines.append(ElementLine(indent + 3, "CUITEmisor", id.issuer_cuit));
  lines.append(ElementLine(indent + 3, "codTipoCmp", id.voucher_type));
  lines.append(ElementLine(indent + 3, "ptoVta", id.point_of_sale));
  lines.append(ElementLine(indent + 3, "nroCmp", id.number));
  lines.append(EnvelopeLine(indent, "</" + std::string(element) + ">"));
  return lines;
}

}  // namespace

std::optional<AccountIdentification> ParseAccountIdentification(
    const std::vector<std::string>& values, IdentifiedBy use, std::string* refusal) {
  AccountIdentification id;
  id.issuer_cuit = Position(values, 0);
  id.voucher_type = Position(values, 1);
  id.point_of_sale = Position(values, 2);
  id.number = Position(values, 3);
  id.account_code = Position(values, 4);
  const std::array<const std::string*, 4> voucher = {&id.issuer_cuit, &id.voucher_type,
                                                     &id.point_of_sale, &id.number};
  std::string missing;
  int given = 0;
  for (std::size_t i = 0; i < voucher.size(); ++i) {
    if (!voucher[i]->empty()) {
      ++given;
    } else {
      if (!missing.empty()) missing.append(", ");
      missing.append(std::to_string(9 + i));
    }
  }
  const bool code_given = !id.account_code.empty();
  std::string line;
  if (use == IdentifiedBy::kVoucher && code_given) {
    line = kIdentificationVoucherOnly;
  } else if (given > 0 && code_given) {
    line = kIdentificationBoth;
  } else if (given == 0 && !code_given) {
    line = kIdentificationMissing;
  } else if (given > 0 && given < 4) {
    line = std::string(given == 3 ? kIdentificationIncomplete : kIdentificationIncompleteMany) +
           missing;
  }
  if (!line.empty()) {
    if (refusal != nullptr) *refusal = std::move(line);
    return std::nullopt;
  }
  id.by_account_code = code_given;
  return id;
}

std::string IdentificationLines(const AccountIdentification& id, IdentifiedBy use) {
  if (use == IdentifiedBy::kVoucher) return VoucherLines(id, "idComprobante", 9);
  std::string lines = EnvelopeLine(9, "<idCtaCte>");
  if (id.by_account_code) {
    lines.append(ElementLine(12, "codCtaCte", id.account_code));
  } else {
    lines.append(VoucherLines(id, "idFactura", 12));
  }
  lines.append(EnvelopeLine(9, "</idCtaCte>"));
  return lines;
}

}  // namespace vezorad
