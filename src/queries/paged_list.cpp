// SPDX-License-Identifier: Apache-2.0
#include "queries/paged_list.h"

#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "queries/send_ahead.h"
#include "soap/digest.h"
#include "soap/exchange.h"
#include "soap/service_errors.h"
#include "util/call_chain.h"
#include "util/files.h"
#include "util/interruption.h"

namespace vezorad {

namespace {

// How one page ended.
enum class PageEnd {
  kList,      // the page held the list, now walked
  kReported,  // an observation instead of the list, reported
  kFailed,    // a failure, reported where it happened
  kDropped,   // the result file could not be written and has been dropped
};

// The outcome of one page, and whether the service says another follows.
struct PageResult {
  PageEnd end = PageEnd::kFailed;
  bool more = false;
};

// Reports, as a failure of `page`, what has just been reported for it; the
// box (unless silent) only when `box`.
void ReportPageFailure(RunContext& run, int page, bool box = true) {
  std::string line(kPageFailed);
  line.append(std::to_string(page)).append(kPagesKept);
  if (box && !run.settings.LSILENCIOSO) PlainBox(run, run.settings.CVERSION, line);
  WRITEFILE(run, run.settings.CFILEERROR, line);
}

// The run was asked to stop before or while `page` was asked for: that
// page failed (after the first, the pages before it are kept) and the
// interruption is said; no box, so the run ends at once.
void StopAtPage(RunContext& run, int page, int signal) {
  if (page > 1) ReportPageFailure(run, page, false);
  ReportInterruption(run, signal);
}

// One page: the exchange as RunExchange makes it, but the answer, which may
// be long, is read once, in place, for the digest and the walk. The send of
// the page is the one `ahead` made for it when its envelope is the one due
// now (it was asked for with the same ticket), else made here; an answer
// whose tail says another page follows has that page asked for at once, on
// `ahead`, while this one is read and written (not past `max_pages`).
PageResult FetchPage(RunContext& run, const QueryCommon& common, const PagedList& list,
                     int page, int max_pages, SendAhead& ahead) {
  const EnvelopeSend send = [&](RunContext& r, const AccessTicket& ticket,
                                const std::string& envelope,
                                const std::string& action) -> std::optional<std::string> {
    RoutineScope exchange("LLAMARALWSNEG");
    std::optional<std::string> answer;
    const std::string* asked = ahead.pending_envelope();
    if (asked != nullptr && *asked == envelope) {
      answer = ahead.Take();
    } else {
      // Nothing asked ahead, or with a ticket renewed since: asked now.
      ahead.Drop();
      answer = SendToWsneg(r.os.system, PrepareWsnegSend(r, envelope, action));
    }
    if (answer && page < max_pages && TailSaysMore(*answer)) {
      const std::string next = BuildEnvelope(list.request_element, ticket.CTOKEN, ticket.CSIGN,
                                             common.cuit, PageBody(list.body_lines, page + 1));
      ahead.Start(PrepareWsnegSend(r, next, action));
    }
    return TakeWsnegAnswer(r, std::move(answer));
  };
  // The page asked for ahead ends before anything of this page's exchange
  // begins (the ticket may need an exchange of its own): one at a time.
  ahead.Wait();
  std::optional<std::string> response = PostExchangeVia(
      run, common, list.request_element, PageBody(list.body_lines, page), send);
  if (!response) return {};

  TXmlDocument document;
  ResponseDigest digest;
  bool walk = false;
  bool more = false;
  {
    RoutineScope exchange("RunExchange");
    document.ReadInPlace(std::move(*response));
    // The digest is first kept to the names that decide what comes next: the
    // markers HAYERRORES_ZIR looks for before anything else, the list's own
    // and the paging flag. A list without an error marker or fault needs no
    // more (HAYERRORES_ZIR would find nothing, and the walk reads the
    // document); any other answer gets its whole digest, without a second
    // dump, and the whole error check.
    const std::array<std::string_view, 5> names = {"ARRAYERRORESFORMATO", "ARRAYERRORES",
                                                   "FAULTCODE", list.result_marker, "HAYMAS"};
    const ResponseDigest markers = LEERXMLREC(run, document, "TODOS", names);
    if (!AnswerComplete(run, document)) return {};
    more = ItemValue(markers, "HAYMAS") == "S";
    walk = FindItem(markers, list.result_marker) != 0 &&
           FindItem(markers, "ARRAYERRORESFORMATO") == 0 &&
           FindItem(markers, "ARRAYERRORES") == 0 && FindItem(markers, "FAULTCODE") == 0;
    if (!walk) {
      digest = DigestItems(document, "TODOS");
      if (HAYERRORES_ZIR(run, digest)) return {};
    }
  }
  if (walk || FindItem(digest, list.result_marker) != 0) {
    ResponseDigest().swap(digest);  // not needed by the walk
    const std::size_t dropped = run.unwritable_results.size();
    list.walk(document);
    // A result that could not be written is gone, with its report: asking
    // for more of it would only lose more.
    if (run.unwritable_results.size() != dropped) return {PageEnd::kDropped, false};
    return {PageEnd::kList, more};
  }
  if (FindItem(digest, list.observation_marker) != 0) {
    ReportObservation(run, digest);
    return {PageEnd::kReported, false};
  }
  ReportUnexpectedAnswer(run);
  return {};
}

}  // namespace

bool TailSaysMore(std::string_view answer) {
  if (answer.size() > kTailScanBytes) answer.remove_prefix(answer.size() - kTailScanBytes);
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  const auto lower = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  std::size_t end = answer.size();
  for (;;) {
    while (end > 0 && blank(answer[end - 1])) --end;
    if (end == 0 || answer[end - 1] != '>') return false;
    const std::size_t open = answer.rfind('<', end - 1);
    if (open == std::string_view::npos || open + 1 >= end || answer[open + 1] != '/') return false;
    // An end tag: its name, without a prefix and blanks.
    std::string_view name = answer.substr(open + 2, end - 1 - (open + 2));
    while (!name.empty() && blank(name.back())) name.remove_suffix(1);
    if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos) {
      name.remove_prefix(colon + 1);
    }
    constexpr std::string_view kHayMas = "haymas";
    bool hay_mas = name.size() == kHayMas.size();
    for (std::size_t i = 0; hay_mas && i < name.size(); ++i) hay_mas = lower(name[i]) == kHayMas[i];
    if (!hay_mas) {
      end = open;
      continue;
    }
    // Its text runs back to the tag before it.
    const std::size_t start = answer.rfind('>', open);
    if (start == std::string_view::npos) return false;
    std::string_view text = answer.substr(start + 1, open - start - 1);
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text == "S";
  }
}

std::string PageBody(std::string_view first_body, int page) {
  std::string body(first_body);
  if (page > 1) body.append(ElementLine(9, "nroPagina", std::to_string(page)));
  return body;
}

void FetchPagedList(RunContext& run, const QueryCommon& common, const PagedList& list,
                    int max_pages) {
  RoutineScope scope("FetchPagedList");
  // A page asked for ahead and not taken when the list ends here (a
  // failure, a stop, a result that cannot be written, the bound) is dropped
  // with it: nothing of it is kept or reported.
  SendAhead ahead(run.os.system);
  for (int page = 1;; ++page) {
    if (const int signal = run.os.system.InterruptSignal()) {
      StopAtPage(run, page, signal);
      return;
    }
    PageResult result;
    try {
      result = FetchPage(run, common, list, page, max_pages, ahead);
    } catch (const platform::Interrupted& stop) {
      StopAtPage(run, page, stop.signal());
      return;
    } catch (const platform::SendFailure&) {
      // The send's own report ends the run; the page is named before it.
      if (page > 1) ReportPageFailure(run, page);
      throw;
    }
    if (result.end == PageEnd::kDropped) return;
    if (result.end != PageEnd::kList) {
      // An observation answers the first request as always; after the first
      // page it leaves the list short of what the service announced.
      if (page > 1) ReportPageFailure(run, page);
      return;
    }
    if (!result.more) return;
    if (page >= max_pages) {
      std::string line(kPageBound);
      line.append(std::to_string(max_pages)).append(kPageBoundEnd);
      RaiseFailure(run, FailureClass::kService);
      if (!run.settings.LSILENCIOSO) PlainBox(run, run.settings.CVERSION, line);
      WRITEFILE(run, run.settings.CFILEERROR, line);
      return;
    }
  }
}

}  // namespace vezorad
