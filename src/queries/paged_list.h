// SPDX-License-Identifier: Apache-2.0
// The lists the service hands out in pages (current accounts, vouchers):
// every page is asked for and read, in order, into one result file.
//
// The first request is the query's own, unchanged; while an answer says
// `hayMas` is "S", the next request is the same with `nroPagina` 2, 3, ...
// as its last element (its place in the request's sequence: after every
// filter the queries send). Each page is read as the one answer of a
// single-page list is: checked whole, checked for service errors, its list
// walked (the rows appended behind the earlier pages') or, without a list,
// its observation or the unexpected answer reported.
//
// The next page is asked for as soon as this page's answer has arrived
// whole and its tail says another follows (TailSaysMore), on a second
// thread (SendAhead), while this page is read and written; it is taken up,
// as the next page, only once this one is written, and only when its
// request is the one the next page needs then (the ticket may have been
// renewed meanwhile: it is asked for again). Rows keep their order, a page
// counts once written, and one request is under way at a time. A page asked
// for ahead and not taken up (the list ended, failed, was stopped or could
// not be written) is dropped: its answer is neither written, shown nor
// reported anywhere. The request and answer copies hold the last page taken
// up (the one written, or the one that failed), never a page asked for
// ahead and dropped.
//
// A failure on a page after the first (no ticket, no answer, a cut or
// unexpected answer, service errors, an observation instead of the list, or
// a send that cannot complete) is reported as on the first page, and then
// as a failure of that page: the line kPageFailed + page number +
// kPagesKept, in the error file and, unless silent, in a box. For a send
// that cannot complete the line comes first, since the send's own report
// ends the run. What the earlier pages wrote stays. A service that keeps
// saying another page follows is not followed past kMaxListPages pages: the
// run stops there with the line kPageBound + that number + kPageBoundEnd
// (box unless silent), keeping every page read. A result file that cannot
// be written is removed and reported (DropUnwritableResult) and no further
// page is asked for: nothing of the list is kept, so no page is named.
// A run asked to stop (System::InterruptSignal, looked at before every page,
// or an exchange abandoned with platform::Interrupted) asks for no further
// page: after the first, the page not had is reported as failed as above
// but without a box, and then the interruption (ReportInterruption); the
// pages before it stay.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "queries/operation.h"
#include "soap/xml_reader.h"
#include "util/run_context.h"

namespace vezorad {

// The most pages one list is followed for.
inline constexpr int kMaxListPages = 10000;

inline constexpr std::string_view kPageFailed = "LISTADO INCOMPLETO: ERROR EN LA PAGINA ";
inline constexpr std::string_view kPagesKept = "; SE CONSERVAN LAS PAGINAS ANTERIORES";
inline constexpr std::string_view kPageBound = "LISTADO INCOMPLETO: SE ALCANZO EL LIMITE DE ";
inline constexpr std::string_view kPageBoundEnd = " PAGINAS; SE CONSERVAN LAS PAGINAS RECIBIDAS";

// What a paged list query asks for and how it reads a page.
struct PagedList {
  std::string_view request_element;    // e.g. "consultarCtasCtesRequest"
  std::string body_lines;              // the first request's body lines
  std::string_view result_marker;      // digest name of the list, e.g. "ARRAYINFOSCTACTE"
  std::string_view observation_marker; // digest name of an observation
  // Appends the rows of one page, read into `document`, to the result file;
  // every row is in the file when it returns. Called once per page that
  // holds the list, in page order.
  std::function<void(TXmlDocument& document)> walk;
};

// Asks for every page of `list`; see the header comment. `max_pages` is the
// bound (kMaxListPages in every query; smaller in tests of the bound's
// logic).
void FetchPagedList(RunContext& run, const QueryCommon& common, const PagedList& list,
                    int max_pages = kMaxListPages);

// How much of an answer's end TailSaysMore looks at.
inline constexpr std::size_t kTailScanBytes = 4096;

// Whether `answer`, as the client delivered it, ends with a hayMas element
// (any prefix, any case of the name) whose text, blanks aside, is "S",
// followed by nothing but end tags and blanks: the service's sign, seen
// before the answer is read, that another page follows. Only the last
// kTailScanBytes bytes are looked at. The read answer's own hayMas still
// decides whether the list goes on; this only lets the next page be asked
// for early.
bool TailSaysMore(std::string_view answer);

// The body of the request for `page`: the first request's body lines, then,
// from page 2 on, the nroPagina element.
std::string PageBody(std::string_view first_body, int page);

}  // namespace vezorad
