// SPDX-License-Identifier: Apache-2.0
#include "actions/write_operations.h"

#include <cctype>

#include "actions/value_checks.h"
#include "actions/write_outcome.h"
#include "platform/platform.h"
#include "queries/child_records.h"
#include "util/call_chain.h"
#include "util/files.h"
#include "util/run_outcome.h"
#include "util/unwritable.h"
#include "util/values.h"

namespace vezorad {
namespace {

using Form = IdentificationForm;

// Table of the write transactions that FindWriteOperation searches by code. The fields follow
// WriteOperation's order: code, WSDL operation, identification form, the position naming the item
// file (0 for none), the item line letters accepted, a line type needed at least once, whether the
// file is required, whether only the v2 contract allows it, and the routine name. RF, RN and CT
// must have their item file. AF's file at position 23 is optional. OT reads no file and is refused
// under any other contract.
constexpr WriteOperation kOperations[] = {
    {"AF", "aceptarFECred", Form::kAccount, 23, "NFRA", 0, false, false, "ACEPTARFECRED"},
    {"RF", "rechazarFECred", Form::kAccount, 14, "M", 'M', true, false, "RECHAZARFECRED"},
    {"RN", "rechazarNotaDC", Form::kVoucher, 14, "M", 'M', true, false, "RECHAZARNOTADC"},
    {"CT", "informarCancelacionTotalFECred", Form::kAccount, 15, "F", 'F', true, false,
     "INFORMARCANCELACIONTOTAL"},
    {"OT", "modificarOpcionTransferencia", Form::kAccount, 0, "", 0, false, true,
     "MODIFICAROPCIONTRANSFERENCIA"},
};

using Check = std::string (*)(std::string_view);

// Positions 9 onward, trimmed; a position past the values given is empty.
class Values {
 public:
  // Keeps a reference, not a copy, so the vector must outlive this object. PrepareWrite keeps both
  // in the same scope.
  explicit Values(const std::vector<std::string>& values) : values_(values) {}
  std::string operator()(int position) const {
    // Position 9 maps to index 0. A position below 9 gives a negative int, which wraps to a huge
    // size_t and fails the bounds test, so it yields an empty string. With 15 values, position 23
    // is index 14, the last one; position 24 is index 15, which is past the end and reads as
    // empty.
    const std::size_t index = static_cast<std::size_t>(position - 9);
    return index < values_.size() ? ALLTRIM(values_[index]) : std::string();
  }

 private:
  const std::vector<std::string>& values_;
};

// Every position problem takes the form "POSICION <n>: <text>", which the refusal lines in the
// error file and the warning box show as they are.
std::string PositionProblem(int position, std::string_view what) {
  return "POSICION " + std::to_string(position) + ": " + std::string(what);
}

// An empty value never reaches the check function. It is reported as missing only when required,
// so an optional position is checked only when it is filled. A filled value is given to the check,
// which returns empty for a good value or the problem text.
void CheckPosition(const Values& p, int position, Check check, bool required,
                   std::vector<std::string>& problems) {
  const std::string value = p(position);
  if (value.empty()) {
    if (required) problems.push_back(PositionProblem(position, kMissingValue));
    return;
  }
  const std::string problem = check(value);
  if (!problem.empty()) problems.push_back(PositionProblem(position, problem));
}

// Converts byte by byte. The cast to unsigned char stops bytes above 127 from reaching tolower as
// negative values. It turns a code such as "RF" into the default item file name "fecred_rf.csv".
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// An optional element: left out when its value is empty, never sent empty.
void OptionalElement(std::string& body, int indent, std::string_view name,
                     const std::string& value) {
  if (!value.empty()) body.append(ElementLine(indent, name, value));
}

// Reads fields 0, 1 and 2 of each motive line as code, description and justification. Unlike
// AcceptBody's arrays, the wrapping elements are written even when there are no motives. Indents
// 9, 12 and 15 nest each level under the request body.
std::string MotivesLines(const std::vector<ItemFields>& motives) {
  std::string lines = EnvelopeLine(9, "<arrayMotivosRechazo>");
  for (const ItemFields& m : motives) {
    lines.append(EnvelopeLine(12, "<motivoRechazo>"));
    lines.append(ElementLine(15, "codMotivo", m[0]));
    lines.append(ElementLine(15, "descMotivo", m[1]));
    lines.append(ElementLine(15, "justificacion", m[2]));
    lines.append(EnvelopeLine(12, "</motivoRechazo>"));
  }
  lines.append(EnvelopeLine(9, "</arrayMotivosRechazo>"));
  return lines;
}

// Reads fields 0 and 1 of each form line as code and description. The wrapping elements are always
// written, so an empty list still yields an empty array.
std::string FormsLines(const std::vector<ItemFields>& forms) {
  std::string lines = EnvelopeLine(9, "<arrayFormasCancelacion>");
  for (const ItemFields& f : forms) {
    lines.append(EnvelopeLine(12, "<codigoDescripcion>"));
    lines.append(ElementLine(15, "codigo", f[0]));
    lines.append(ElementLine(15, "descripcion", f[1]));
    lines.append(EnvelopeLine(12, "</codigoDescripcion>"));
  }
  lines.append(EnvelopeLine(9, "</arrayFormasCancelacion>"));
  return lines;
}

// AF's body: the arrays in the WSDL's order whatever the order of the item
// lines, then the amounts; every optional element left out when empty.
std::string AcceptBody(const Values& p, const AccountId& id, const ItemFile& items) {
  std::string body = IdCtaCteLines(9, id);
  // Each array is written only when it has lines, always in this fixed order: notes, forms,
  // retentions, adjustments. For a note line, field 0 is the accept flag and fields 1 to 4
  // identify the note.
  if (!items.notes.empty()) {
    body.append(EnvelopeLine(9, "<arrayConfirmarNotasDC>"));
    for (const ItemFields& n : items.notes) {
      body.append(EnvelopeLine(12, "<confirmarNota>"));
      body.append(ElementLine(15, "acepta", n[0]));
      body.append(VoucherIdLines(15, "idNota", VoucherId{n[1], n[2], n[3], n[4]}));
      body.append(EnvelopeLine(12, "</confirmarNota>"));
    }
    body.append(EnvelopeLine(9, "</arrayConfirmarNotasDC>"));
  }
  if (!items.forms.empty()) body.append(FormsLines(items.forms));
  if (!items.retentions.empty()) {
    body.append(EnvelopeLine(9, "<arrayRetenciones>"));
    for (const ItemFields& r : items.retentions) {
      body.append(EnvelopeLine(12, "<retencion>"));
      body.append(ElementLine(15, "codTipo", r[0]));
      body.append(ElementLine(15, "importe", r[1]));
      body.append(ElementLine(15, "porcentaje", r[2]));
      // A retention line may leave its fourth field empty. Its descMotivo is then left out while
      // the other three elements stay.
      OptionalElement(body, 15, "descMotivo", r[3]);
      body.append(EnvelopeLine(12, "</retencion>"));
    }
    body.append(EnvelopeLine(9, "</arrayRetenciones>"));
  }
  if (!items.adjustments.empty()) {
    body.append(EnvelopeLine(9, "<arrayAjustesOperacion>"));
    for (const ItemFields& a : items.adjustments) {
      body.append(EnvelopeLine(12, "<ajuste>"));
      body.append(ElementLine(15, "codigo", a[0]));
      body.append(ElementLine(15, "importe", a[1]));
      body.append(EnvelopeLine(12, "</ajuste>"));
    }
    body.append(EnvelopeLine(9, "</arrayAjustesOperacion>"));
  }
  // The elements follow the request's element order, not the position numbers. Positions 17 to 20
  // come before the required 14 to 16, and 21 and 22 come last.
  OptionalElement(body, 9, "tipoCancelacion", p(17));
  OptionalElement(body, 9, "importeCancelado", p(18));
  OptionalElement(body, 9, "importeTotalRetPesos", p(19));
  OptionalElement(body, 9, "importeEmbargoPesos", p(20));
  body.append(ElementLine(9, "saldoAceptado", p(14)));
  body.append(ElementLine(9, "codMoneda", p(15)));
  body.append(ElementLine(9, "cotizacionMonedaUlt", p(16)));
  OptionalElement(body, 9, "informaCBU", p(21));
  OptionalElement(body, 9, "CBUComprador", p(22));
  return body;
}

// Any code other than AF, RF, RN or CT falls through to OT's body. RN names the note under
// idComprobante. Every other operation names the account under idCtaCte.
std::string BuildBody(const WriteOperation& operation, const Values& p, const AccountId& id,
                      const ItemFile& items) {
  const std::string_view code = operation.code;
  if (code == "AF") return AcceptBody(p, id, items);
  if (code == "RF") return IdCtaCteLines(9, id) + MotivesLines(items.motives);
  if (code == "RN") return VoucherIdLines(9, "idComprobante", id.voucher) + MotivesLines(items.motives);
  if (code == "CT") {
    return IdCtaCteLines(9, id) + FormsLines(items.forms) +
           ElementLine(9, "importeCancelacion", p(14));
  }
  return IdCtaCteLines(9, id) + ElementLine(9, "opcionTransferencia", p(14));
}

// Only AF, CT and OT have positions past the identification to check. RF and RN take their data
// from the item file alone.
void CheckPositions(const RunContext& run, const WriteOperation& operation, const Values& p,
                    std::vector<std::string>& problems) {
  const std::string_view code = operation.code;
  if (code == "AF") {
    CheckPosition(p, 14, CheckAmount, true, problems);
    CheckPosition(p, 15, CheckRequiredText, true, problems);
    CheckPosition(p, 16, CheckDecimal, true, problems);
    CheckPosition(p, 17, CheckCancellationType, false, problems);
    CheckPosition(p, 18, CheckAmount, false, problems);
    CheckPosition(p, 19, CheckAmount, false, problems);
    CheckPosition(p, 20, CheckAmount, false, problems);
    // Any contract setting other than v2 counts as the first contract.
    const bool first_contract = run.settings.Contract() != WsfecredContract::kV2;
    // Under the first contract, a filled position 21 or 22 gets the contract problem instead of a
    // format check. An empty one goes through CheckPosition, which adds nothing because the
    // position is optional.
    if (first_contract && !p(21).empty()) {
      problems.push_back(PositionProblem(21, "informaCBU NO DISPONIBLE EN EL CONTRATO v1"));
    } else {
      CheckPosition(p, 21, CheckYesNo, false, problems);
    }
    if (first_contract && !p(22).empty()) {
      problems.push_back(PositionProblem(22, "CBUComprador NO DISPONIBLE EN EL CONTRATO v1"));
    } else {
      CheckPosition(p, 22, CheckCbu, false, problems);
    }
  } else if (code == "CT") {
    CheckPosition(p, 14, CheckAmount, true, problems);
  } else if (code == "OT") {
    CheckPosition(p, 14, CheckTransferOption, true, problems);
  }
}

// Silent mode shows nothing at all. An approval shows only the letter. R and O also show the code
// and description. Any other letter, X included, shows the warning with kUnknownOutcome.
void ShowVerdict(RunContext& run, std::string_view letter, const std::string& code,
                 const std::string& description) {
  if (run.settings.LSILENCIOSO) return;
  const std::string details = "RESULTADO " + std::string(letter) + "\r\nCODIGO " + code +
                              "\r\nDESCRIPCION " + description;
  if (letter == "A") {
    PlainBox(run, "", "OPERACION APROBADA POR AFIP\r\nRESULTADO A");
  } else if (letter == "R") {
    PlainBox(run, "", "OPERACION RECHAZADA POR AFIP\r\n" + details);
  } else if (letter == "O") {
    PlainBox(run, "", "OPERACION OBSERVADA POR AFIP\r\n" + details);
  } else {
    WarningBox(run, run.settings.CVERSION, kUnknownOutcome);
  }
}

// Appends the result line; a result file that refuses it is dropped and
// reported, so the caller learns that its line is missing.
void WriteResultLine(RunContext& run, const std::string& line) {
  // Only the output file is checked here; error-file writes elsewhere ignore WRITEFILE's result.
  if (!WRITEFILE(run, run.settings.CFILESALIDA, line)) {
    DropUnwritableResult(run, run.settings.CFILESALIDA);
  }
}

}  // namespace

const WriteOperation* FindWriteOperation(std::string_view code) {
  // Trims and uppercases first, so " af " finds AF. A code that is not in the table returns
  // nullptr.
  const std::string wanted = UPPER(ALLTRIM(code));
  for (const WriteOperation& operation : kOperations) {
    if (operation.code == wanted) return &operation;
  }
  return nullptr;
}

PreparedWrite PrepareWrite(RunContext& run, const WriteOperation& operation,
                           const std::vector<std::string>& values) {
  // When problems are returned, id keeps its default value and body stays empty.
  PreparedWrite out;
  // This is tested before anything else. OT under the first contract therefore gives exactly one
  // problem, and no position is examined.
  if (operation.current_contract_only && run.settings.Contract() != WsfecredContract::kV2) {
    out.problems.push_back(std::string(kNotInFirstContract) + std::string(operation.code));
    return out;
  }
  const Values p(values);
  // Problems collect in this order: identification, then positions, then item file. The error file
  // and the warning box show them in the same order.
  Identification identification = IdentifyAccount(operation.form, p(9), p(10), p(11), p(12), p(13));
  out.problems = std::move(identification.problems);
  CheckPositions(run, operation, p, out.problems);

  ItemFile items;
  if (operation.item_position != 0) {
    // A filled position names the file. Otherwise the default "fecred_<code>.csv" is used. Either
    // name is joined to the input folder.
    const std::string named = p(operation.item_position);
    const std::string name =
        named.empty() ? "fecred_" + Lower(operation.code) + ".csv" : named;
    const std::string path = run.settings.CPATHIN + name;
    const std::optional<std::string> text = run.os.files.Read(path);
    if (!text) {
      // A missing default file is silent only when the operation does not require one (AF). A
      // named file, or one the operation requires, is reported. Exists tells an unreadable file
      // from an absent one.
      if (operation.item_file_required || !named.empty()) {
        out.problems.push_back(run.os.files.Exists(path)
                                   ? "ARCHIVO DE ITEMS ILEGIBLE: " + path
                                   : "ARCHIVO DE ITEMS NO ENCONTRADO: " + path);
      }
    } else {
      const ItemHeader header = {p(9), p(10), p(11), p(12), p(13)};
      // The header values from positions 9 to 13 are passed only when the identification
      // succeeded; otherwise nullptr is passed.
      ItemFileRead read = ReadItemFile(*text, path, operation.item_types, operation.required_item,
                                       identification.id ? &header : nullptr);
      for (std::string& problem : read.problems) out.problems.push_back(std::move(problem));
      items = std::move(read.items);
    }
  }
  // The body is built only when there are no problems at all and an identification exists.
  if (!out.problems.empty() || !identification.id) return out;
  out.id = *identification.id;
  out.body = BuildBody(operation, p, out.id, items);
  return out;
}

void RunWrite(RunContext& run, const QueryCommon& common, const WriteOperation& operation,
              const std::vector<std::string>& values) {
  // Lives for the whole transaction, so the routine's name stands in any failure report raised
  // below.
  RoutineScope scope(operation.routine);
  const PreparedWrite write = PrepareWrite(run, operation, values);
  if (!write.problems.empty()) {
    ReportRefusal(run, write.problems);
    return;
  }

  // For example, "aceptarFECred" gives the element "aceptarFECredRequest". The SOAPAction comes
  // from the same operation name.
  const std::string element = std::string(operation.operation) + "Request";
  std::optional<std::string> response;
  try {
    response = PostExchange(run, common, element, write.body,
                            WsdlSoapAction(operation.operation));
  } catch (const platform::SendFailure& failure) {
    // If the request may have reached the service, the X result line and the unknown-outcome
    // warning are written before rethrowing. If it cannot have arrived, nothing is written. The
    // failure is rethrown either way.
    if (failure.may_have_arrived()) {
      RaiseFailure(run, FailureClass::kWriteUnknown);
      // The failure's own report (its error-file line) follows from the
      // one top-level handler; the result line must not wait for it.
      WriteResultLine(run, OutcomeLine(run, operation.code, write.id, WriteAnswer{}, "X"));
      ShowVerdict(run, "X", "0", std::string(kUnknownOutcome));
    }
    throw;
  } catch (const platform::Interrupted&) {
    // A run asked to stop abandons its exchange wherever it stands, which may
    // be after the service took the request: the outcome is not known. The
    // interruption's own line follows from the start-up.
    RaiseFailure(run, FailureClass::kWriteUnknown);
    // Unlike a send failure, an interruption writes the X line but shows no verdict box.
    WriteResultLine(run, OutcomeLine(run, operation.code, write.id, WriteAnswer{}, "X"));
    throw;
  }
  // Nothing was sent (no ticket, no request copy, no HTTP client): each
  // failure has been reported where it happened.
  if (!response) return;

  const WriteAnswer answer = ReadWriteAnswer(*response);
  // X marks the outcome as unknown. Otherwise, any message (error, observation, format error or
  // event) classes the run as a service failure, even with an A.
  const std::string letter = OutcomeLetter(answer);
  if (letter == "X") {
    RaiseFailure(run, FailureClass::kWriteUnknown);
  } else if (!answer.messages.empty()) {
    RaiseFailure(run, FailureClass::kService);
  }
  // For X, the unexpected-answer line goes first, ahead of the message lines, which keep the order
  // in which ReadWriteAnswer lists them.
  if (letter == "X") WRITEFILE(run, run.settings.CFILEERROR, kUnexpectedAnswer);
  for (const WriteMessage& message : answer.messages) {
    WRITEFILE(run, run.settings.CFILEERROR,
              LineValue(message.code) + " - " + LineValue(message.description));
  }
  // The result line is written after the error lines.
  WriteResultLine(run, OutcomeLine(run, operation.code, write.id, answer, letter));
  // FirstMessage picks the code and description for the verdict box, given the answer and its
  // letter.
  const auto [code, description] = FirstMessage(answer, letter);
  ShowVerdict(run, letter, code, description);
}

}  // namespace vezorad
