// SPDX-License-Identifier: Apache-2.0
// The lists the service hands out in pages: L1 and L2 ask for every page,
// append every page's rows to one file, name a page that fails and stop at
// the bound.
#include "queries/paged_list.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "queries/queries.h"
#include "queries/query_test_fixture.h"
#include "soap/exchange.h"
#include "util/files.h"

namespace vezorad {
namespace {

using testing::Answer;
using testing::kToken;
using testing::TicketFile;
using testing::QueryTest;
using testing::Sample;
using testing::Wrap;

const char kBound[] =
    "LISTADO INCOMPLETO: SE ALCANZO EL LIMITE DE 10000 PAGINAS; SE CONSERVAN LAS PAGINAS "
    "RECIBIDAS";

std::string PageFailed(int page) {
  return "LISTADO INCOMPLETO: ERROR EN LA PAGINA " + std::to_string(page) +
         "; SE CONSERVAN LAS PAGINAS ANTERIORES";
}

// A paged list query: what it asks, how a record of the answer looks and
// the line it writes for it.
struct ListKind {
  const char* code;
  const char* request;
  const char* array;  // the answer's list element
  const char* file;
  std::string first_body;  // the body lines of the query run below
  std::function<std::string(const std::string& id)> record;
  std::function<std::string(const std::string& id)> line;
  std::function<void(RunContext&)> query;
};

std::vector<ListKind> Lists() {
  return {
      {"L1", "consultarCtasCtesRequest", "arrayInfosCtaCte", "tamugfc_listadoctasctes.csv",
       "         <rolCUITRepresentada>Receptor</rolCUITRepresentada>\r\n"
       "         <CUITContraparte>30222222223</CUITContraparte>\r\n"
       "         <fecha>\r\n"
       "            <tipo>E</tipo>\r\n"
       "            <desde>2024-01-01</desde>\r\n"
       "            <hasta>2024-06-30</hasta>\r\n"
       "         </fecha>\r\n"
       "         <estadoCtaCte>Aceptada</estadoCtaCte>\r\n",
       [](const std::string& id) {
         return "<infoCtaCte><codCtaCte>" + id + "</codCtaCte><codMoneda>PES</codMoneda>"
                "<opcionTransferencia>ADC</opcionTransferencia></infoCtaCte>";
       },
       [](const std::string& id) { return "1," + id + ",,,,,,,,,,PES\r\n"; },
       [](RunContext& r) {
         CONSULTARCTASCTES(r, "20111111112", "H", false, "Receptor", "30222222223", "Aceptada",
                           "E", "20240101", "20240630");
       }},
      {"L2", "consultarComprobantesRequest", "arrayComprobantes", "tamugfc_listadocbtes.csv",
       "         <rolCUITRepresentada>Emisor</rolCUITRepresentada>\r\n"
       "         <CUITContraparte>30222222223</CUITContraparte>\r\n"
       "         <codTipoCmp>201</codTipoCmp>\r\n"
       "         <estadoCmp>Aceptado</estadoCmp>\r\n"
       "         <fecha>\r\n"
       "            <tipo>E</tipo>\r\n"
       "            <desde>2024-01-01</desde>\r\n"
       "            <hasta>2199-12-31</hasta>\r\n"
       "         </fecha>\r\n",
       [](const std::string& id) {
         return "<comprobante><nroCmp>" + id + "</nroCmp><arraySubtotalesIVA><subtotalIVA>"
                "<codigo>5</codigo><baseImponible>100</baseImponible><importe>21</importe>"
                "</subtotalIVA></arraySubtotalesIVA></comprobante>";
       },
       [](const std::string& id) {
         return "1,,,,," + id + ",,,,,,,,,,,,,,,,,,,,,,filler\r\n2,5,100,21\r\n";
       },
       [](RunContext& r) {
         CONSULTARCBTES(r, "20111111112", "H", false, "Emisor", "30222222223", "201", "Aceptado",
                        "E", "20240101");
       }},
  };
}

// The identifier of record `i` of page `page`.
std::string Id(int page, int i) { return std::to_string(page * 100 + i); }

// Page `page` of a list of `records` records per page; `tail` is what
// follows the list (the paging elements).
std::string Page(const ListKind& list, int page, int records, const std::string& tail) {
  std::string inner;
  for (int i = 1; i <= records; ++i) inner += list.record(Id(page, i));
  return Answer("<r><" + std::string(list.array) + ">" + inner + "</" + list.array + ">" + tail +
                "</r>");
}
std::string Page(const ListKind& list, int page, int records, bool more) {
  return Page(list, page, records,
              "<nroPagina>" + std::to_string(page) + "</nroPagina><hayMas>" +
                  (more ? "S" : "N") + "</hayMas>");
}

// The lines of pages `from` to `to`.
std::string Lines(const ListKind& list, int from, int to, int records) {
  std::string out;
  for (int page = from; page <= to; ++page) {
    for (int i = 1; i <= records; ++i) out += list.line(Id(page, i));
  }
  return out;
}

// The request of page `page`, byte for byte.
std::string Request(const ListKind& list, int page) {
  std::string body = list.first_body;
  if (page > 1) body += "         <nroPagina>" + std::to_string(page) + "</nroPagina>\r\n";
  return Wrap(list.request, body);
}

class PagedListTest : public QueryTest {
 protected:
  // Names every file that holds anything of page `page` (its first record
  // as the answer gives it, or as a result line); empty when none does.
  std::string FilesHolding(const ListKind& list, int page) const {
    std::string found;
    for (const auto& [path, content] : fake.files.files) {
      if (content.find(list.record(Id(page, 1))) != std::string::npos ||
          content.find(list.line(Id(page, 1))) != std::string::npos) {
        found += path + " ";
      }
    }
    return found;
  }
  // The copies hold page `page`, request and answer.
  void ExpectCopiesOf(const ListKind& list, int page, const std::string& answer) const {
    EXPECT_EQ(File(RequestCopy()), Wrap(list.request,
                                        PageBody(list.first_body, page), "********", "********"));
    EXPECT_EQ(File(ResponseCopy()), SplitTags(answer) + "\x1A");
  }

  void Reset() {
    fake.system.posts.clear();
    fake.system.http_responses.clear();
    fake.system.http_handler = nullptr;
    fake.system.http_available = true;
    fake.dialogs.boxes.clear();
    fake.files.files.erase(settings.CFILEERROR);
    fake.files.unwritable.clear();
    fake.files.writes_left.clear();
    run.unwritable_results.clear();
  }
};

TEST_F(PagedListTest, EveryPageIsAskedForAndAppendedInOrder) {
  for (const char* contract : {"v1", "v2"}) {
    for (const ListKind& list : Lists()) {
      SCOPED_TRACE(std::string(list.code) + " " + contract);
      Reset();
      settings.install.WSFECRED_CONTRACT = contract;
      fake.files.files[OutPath(list.file)] = "previous run\r\n";
      Answers({Page(list, 1, 3, true), Page(list, 2, 2, true), Page(list, 3, 1, false)});
      list.query(run);
      EXPECT_EQ(PostedBodies(),
                (std::vector<std::string>{Request(list, 1), Request(list, 2), Request(list, 3)}));
      for (const auto& post : fake.system.posts) {
        EXPECT_EQ(post.url, fake.system.posts[0].url);
        ASSERT_EQ(post.headers.size(), 3u);
        EXPECT_EQ(post.headers[0].name, "SOAPAction");
        EXPECT_EQ(post.headers[0].value, fake.system.posts[0].headers[0].value);
      }
      EXPECT_EQ(File(OutPath(list.file)),
                Lines(list, 1, 1, 3) + Lines(list, 2, 2, 2) + Lines(list, 3, 3, 1));
      // The copies hold the last page.
      EXPECT_EQ(File(RequestCopy()), Wrap(list.request,
                                          list.first_body + "         <nroPagina>3</nroPagina>\r\n",
                                          "********", "********"));
      EXPECT_EQ(File(ResponseCopy()), SplitTags(Page(list, 3, 1, false)) + "\x1A");
      EXPECT_EQ(ErrorFile(), "<absent>");
      EXPECT_TRUE(Boxes().empty());
    }
  }
}

TEST_F(PagedListTest, AnotherPageOnlyWhenTheAnswerSaysS) {
  struct Case {
    const char* label;
    std::string tail;  // what follows the first page's list
    std::size_t requests;
  } cases[] = {
      {"S", "<nroPagina>1</nroPagina><hayMas>S</hayMas>", 2},
      {"blanks around S", "<nroPagina>1</nroPagina><hayMas> S </hayMas>", 2},
      {"without nroPagina", "<hayMas>S</hayMas>", 2},
      {"N", "<nroPagina>1</nroPagina><hayMas>N</hayMas>", 1},
      {"lower-case s", "<nroPagina>1</nroPagina><hayMas>s</hayMas>", 1},
      {"SI", "<nroPagina>1</nroPagina><hayMas>SI</hayMas>", 1},
      {"empty", "<nroPagina>1</nroPagina><hayMas/>", 1},
      {"a service that does not page", "", 1},
  };
  for (const ListKind& list : Lists()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(list.code) + " " + c.label);
      Reset();
      Answers({Page(list, 1, 2, c.tail), Page(list, 2, 1, false)});
      list.query(run);
      ASSERT_EQ(fake.system.posts.size(), c.requests);
      EXPECT_EQ(fake.system.posts[0].body, Request(list, 1));
      EXPECT_EQ(File(OutPath(list.file)),
                Lines(list, 1, 1, 2) + (c.requests == 2 ? Lines(list, 2, 2, 1) : ""));
      EXPECT_EQ(ErrorFile(), "<absent>");
    }
  }
}

TEST_F(PagedListTest, AnEmptyPageInTheMiddleAddsNothingAndTheListGoesOn) {
  for (const ListKind& list : Lists()) {
    SCOPED_TRACE(list.code);
    Reset();
    Answers({Page(list, 1, 1, true), Page(list, 2, 0, true), Page(list, 3, 1, false)});
    list.query(run);
    EXPECT_EQ(fake.system.posts.size(), 3u);
    EXPECT_EQ(File(OutPath(list.file)), Lines(list, 1, 1, 1) + Lines(list, 3, 3, 1));
    EXPECT_EQ(ErrorFile(), "<absent>");
  }
}

// What page 3 answers, and what is reported for it before the page's own
// line.
struct Failure {
  const char* label;
  std::function<std::string(const ListKind&)> answer;
  std::string lines;                // the error file before the page's line
  std::vector<std::string> boxes;   // the boxes before the page's box
  std::vector<std::string> silent_boxes;
};

std::vector<Failure> PageFailures() {
  const std::string unexpected = "ERROR INDETERMINADO... REVISAR XML RESPUESTA";
  const std::string unexpected_box = "plain|VEZORAD 1.2|" + unexpected;
  return {
      {"service errors",
       [](const ListKind&) {
         return Answer("<r><arrayErrores><codigoDescripcion><codigo>600</codigo><descripcion>"
                       "Fallo interno</descripcion></codigoDescripcion></arrayErrores></r>");
       },
       "600 - Fallo interno\r\n", {"plain|VEZORAD 1.2|ERROR : 600\r\nFallo interno"}, {}},
      {"a list with service errors",
       [](const ListKind& list) {
         return Answer("<r><" + std::string(list.array) + ">" + list.record("9") + "</" +
                       list.array + "><hayMas>S</hayMas><arrayErrores><codigoDescripcion><codigo>"
                       "601</codigo><descripcion>Parcial</descripcion></codigoDescripcion>"
                       "</arrayErrores></r>");
       },
       "601 - Parcial\r\n", {"plain|VEZORAD 1.2|ERROR : 601\r\nParcial"}, {}},
      {"SOAP fault",
       [](const ListKind&) {
         return Answer("<S:Fault><faultcode>S:Server</faultcode><faultstring>Error interno"
                       "</faultstring></S:Fault>");
       },
       "S:Server - Error interno\r\n", {"plain|VEZORAD 1.2|ERROR : S:Server\r\nError interno"}, {}},
      {"answer cut short",
       [](const ListKind& list) {
         const std::string page = Page(list, 3, 2, false);
         return page.substr(0, page.size() - 40);
       },
       unexpected + "\r\n", {unexpected_box}, {}},
      {"empty answer", [](const ListKind&) { return std::string(); }, unexpected + "\r\n",
       {"plain||Error;cRespuesta esta VACIO", unexpected_box},
       {"plain||Error;cRespuesta esta VACIO"}},
      {"gateway's plain-text answer",
       [](const ListKind&) { return Sample("fault.f5-masked.txt"); }, unexpected + "\r\n",
       {unexpected_box}, {}},
      {"neither list nor observation", [](const ListKind&) { return Answer("<r/>"); },
       unexpected + "\r\n", {unexpected_box}, {}},
      {"observation instead of the list",
       [](const ListKind&) { return Sample("consultarCtasCtes.observacion.xml"); },
       "32767 - La b\xFAsqueda no ha arrojado resultados con los filtros indicados\r\n",
       {"plain|VEZORAD 1.2|32767\r\nLa b\xFAsqueda no ha arrojado resultados con los filtros "
        "indicados"},
       {}},
  };
}

TEST_F(PagedListTest, AFailedPageIsNamedAndTheEarlierPagesStay) {
  for (const ListKind& list : Lists()) {
    for (const Failure& f : PageFailures()) {
      for (bool silent : {false, true}) {
        SCOPED_TRACE(std::string(list.code) + " " + f.label + (silent ? " silent" : ""));
        Reset();
        settings.LSILENCIOSO = silent;
        Answers({Page(list, 1, 2, true), Page(list, 2, 2, true), f.answer(list),
                 Page(list, 4, 1, false)});
        list.query(run);
        EXPECT_EQ(fake.system.posts.size(), 3u);
        EXPECT_EQ(File(OutPath(list.file)), Lines(list, 1, 2, 2));
        EXPECT_EQ(ErrorFile(), f.lines + PageFailed(3) + "\r\n");
        std::vector<std::string> boxes = silent ? f.silent_boxes : f.boxes;
        if (!silent) boxes.push_back("plain|VEZORAD 1.2|" + PageFailed(3));
        EXPECT_EQ(Boxes(), boxes);
      }
    }
  }
}

// A page whose tail says another follows has the next page asked for while
// it is read and written. When the page then fails, the page asked for
// ahead is dropped: pages 1 and 2 stay exactly, page 3 is named, nothing of
// page 4 is written anywhere, and the copies hold page 3, the one that
// failed.
TEST_F(PagedListTest, APageThatFailsAfterTheNextWasAskedForDropsTheNext) {
  const std::string unexpected = "ERROR INDETERMINADO... REVISAR XML RESPUESTA";
  const std::string more = "<nroPagina>3</nroPagina><hayMas>S</hayMas>";
  struct Case {
    const char* label;
    std::function<std::string(const ListKind&)> answer;  // page 3, ending in hayMas S
    std::string lines;                                    // before the page's line
    std::vector<std::string> boxes;                       // before the page's box
  } cases[] = {
      {"service errors before the list",
       [&](const ListKind& list) {
         return Answer("<r><arrayErrores><codigoDescripcion><codigo>600</codigo><descripcion>"
                       "Fallo interno</descripcion></codigoDescripcion></arrayErrores><" +
                       std::string(list.array) + ">" + list.record("9") + "</" + list.array +
                       ">" + more + "</r>");
       },
       "600 - Fallo interno\r\n", {"plain|VEZORAD 1.2|ERROR : 600\r\nFallo interno"}},
      {"an observation instead of the list",
       [&](const ListKind&) {
         return Answer("<r><arrayObservaciones><codigoDescripcion><codigo>32767</codigo>"
                       "<descripcion>Sin resultados</descripcion></codigoDescripcion>"
                       "</arrayObservaciones>" + more + "</r>");
       },
       "32767 - Sin resultados\r\n", {"plain|VEZORAD 1.2|32767\r\nSin resultados"}},
      {"neither list nor observation",
       [&](const ListKind&) { return Answer("<r>" + more + "</r>"); }, unexpected + "\r\n",
       {"plain|VEZORAD 1.2|" + unexpected}},
  };
  for (const ListKind& list : Lists()) {
    for (const Case& c : cases) {
      for (bool debug : {false, true}) {
        SCOPED_TRACE(std::string(list.code) + " " + c.label + (debug ? " debug" : ""));
        Reset();
        settings.LDEBUG = debug;
        fake.files.files.erase("rawresponse.txt");
        const std::vector<std::string> pages = {Page(list, 1, 2, true), Page(list, 2, 2, true),
                                                c.answer(list), Page(list, 4, 2, false)};
        Answers(pages);
        list.query(run);
        ASSERT_EQ(fake.system.posts.size(), 4u);
        EXPECT_EQ(fake.system.posts[3].body, Request(list, 4));
        EXPECT_EQ(File(OutPath(list.file)), Lines(list, 1, 2, 2));
        EXPECT_EQ(ErrorFile(), c.lines + PageFailed(3) + "\r\n");
        EXPECT_EQ(FilesHolding(list, 4), "");
        ExpectCopiesOf(list, 3, pages[2]);
        if (debug) {
          // Every answer taken up is kept as it arrived; the one dropped is not.
          EXPECT_EQ(File("rawresponse.txt"),
                    pages[0] + "\r\n" + pages[1] + "\r\n" + pages[2] + "\r\n");
        } else {
          std::vector<std::string> boxes = c.boxes;
          boxes.push_back("plain|VEZORAD 1.2|" + PageFailed(3));
          EXPECT_EQ(Boxes(), boxes);
        }
      }
    }
  }
  settings.LDEBUG = false;
}

// The next page is asked for while this one is written: the walk of each
// page but the last waits until the request of the next one has been made
// (it would wait for ever if pages were asked for one after the other; a
// generous guard turns that into a failure), and the rows still come out
// in page order.
TEST_F(PagedListTest, TheNextPageIsAskedForWhileThisOneIsWritten) {
  const ListKind list = Lists()[1];
  constexpr int kPages = 4;
  std::mutex mutex;
  std::condition_variable asked;
  int posts = 0;  // guarded by mutex
  fake.system.http_handler = [&](const platform::RecordedPost&) {
    std::lock_guard<std::mutex> lock(mutex);
    ++posts;
    asked.notify_all();
    return platform::HttpResponse{200, Page(list, posts, 1, posts < kPages)};
  };
  int walked = 0;
  std::vector<int> asked_while_walking;
  PagedList paged{list.request, list.first_body, "ARRAYCOMPROBANTES", "ARRAYOBSERVACIONES",
                  [&](TXmlDocument&) {
                    ++walked;
                    std::unique_lock<std::mutex> lock(mutex);
                    if (walked < kPages) {
                      asked.wait_for(lock, std::chrono::seconds(60),
                                     [&] { return posts > walked; });
                    }
                    asked_while_walking.push_back(posts);
                    lock.unlock();
                    WRITEFILE(run, OutPath("pages.txt"), "page " + std::to_string(walked));
                  }};
  FetchPagedList(run, QueryCommon{"20111111112", "H", false}, paged);
  EXPECT_EQ(asked_while_walking, (std::vector<int>{2, 3, 4, 4}));
  EXPECT_EQ(File(OutPath("pages.txt")), "page 1\r\npage 2\r\npage 3\r\npage 4\r\n");
  EXPECT_EQ(PostedBodies(), (std::vector<std::string>{Request(list, 1), Request(list, 2),
                                                      Request(list, 3), Request(list, 4)}));
  ExpectCopiesOf(list, kPages, Page(list, kPages, 1, false));
  EXPECT_EQ(ErrorFile(), "<absent>");
}

// A page asked for ahead goes out with the ticket of the page before. When
// the ticket has been renewed by the time that page is taken up, its answer
// is dropped and the page asked for again with the new ticket.
TEST_F(PagedListTest, APageAskedForWithATicketRenewedSinceIsAskedForAgain) {
  const ListKind list = Lists()[1];
  const std::string renewed_token = std::string(900, 'R') + "==";
  int posts = 0;
  fake.system.http_handler = [&](const platform::RecordedPost&) {
    ++posts;
    // The second post is page 2 with the old ticket: its records are
    // page 9's, so that anything kept of it shows.
    const int page = posts == 1 ? 1 : posts == 2 ? 9 : 2;
    return platform::HttpResponse{200, Page(list, page, 1, page == 1)};
  };
  PagedList paged{list.request, list.first_body, "ARRAYCOMPROBANTES", "ARRAYOBSERVACIONES",
                  [&](TXmlDocument& document) {
                    const TXmlNode* number = document.FindFirst("nroCmp");
                    WRITEFILE(run, OutPath("pages.txt"),
                              number != nullptr ? std::string(number->cData()) : "?");
                    std::string ticket = TicketFile();
                    ticket.replace(ticket.find(kToken), kToken.size(), renewed_token);
                    fake.files.files[TicketPath()] = ticket;
                  }};
  FetchPagedList(run, QueryCommon{"20111111112", "H", false}, paged);
  EXPECT_EQ(PostedBodies(), (std::vector<std::string>{
                                Request(list, 1), Request(list, 2),
                                Wrap(list.request, PageBody(list.first_body, 2), renewed_token)}));
  EXPECT_EQ(File(OutPath("pages.txt")), "101\r\n201\r\n");
  EXPECT_EQ(FilesHolding(list, 9), "");
  EXPECT_EQ(File(ResponseCopy()), SplitTags(Page(list, 2, 1, false)) + "\x1A");
  EXPECT_EQ(ErrorFile(), "<absent>");
}

TEST(TailSaysMoreTest, OnlyAHayMasOfSAtTheVeryEnd) {
  const std::string envelope_end = "</consultarCmpReturn></ns2:consultarComprobantesResponse>"
                                   "</S:Body></S:Envelope>";
  const std::string list = "<arrayComprobantes><comprobante><nroCmp>1</nroCmp></comprobante>"
                           "</arrayComprobantes>";
  struct Case {
    const char* label;
    std::string answer;
    bool more;
  } cases[] = {
      {"S", list + "<hayMas>S</hayMas>" + envelope_end, true},
      {"after nroPagina", list + "<nroPagina>2</nroPagina><hayMas>S</hayMas>" + envelope_end,
       true},
      {"blanks and line breaks", list + "<hayMas>\r\n S \t</hayMas >\r\n</a>\n  </b>  \r\n",
       true},
      {"a prefix", list + "<ns2:hayMas>S</ns2:hayMas>" + envelope_end, true},
      {"another case of the name", list + "<HAYMAS>S</HAYMAS></r>", true},
      {"N", list + "<hayMas>N</hayMas>" + envelope_end, false},
      {"lower-case s", list + "<hayMas>s</hayMas>" + envelope_end, false},
      {"SI", list + "<hayMas>SI</hayMas>" + envelope_end, false},
      {"empty", list + "<hayMas></hayMas>" + envelope_end, false},
      {"empty element", list + "<hayMas/>" + envelope_end, false},
      {"an element after it", list + "<hayMas>S</hayMas><arrayErrores/>" + envelope_end, false},
      {"text after it", list + "<hayMas>S</hayMas>x" + envelope_end, false},
      {"a longer name", list + "<hayMasX>S</hayMasX>" + envelope_end, false},
      {"a shorter name", list + "<hayMa>S</hayMa>" + envelope_end, false},
      {"cut short", list + "<hayMas>S</hayMas></consultarCmpReturn></ns2:consultar", false},
      {"no paging", list + envelope_end, false},
      {"nothing", "", false},
      {"only the tag", "</hayMas>", false},
      {"only blanks", " \r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(TailSaysMore(c.answer), c.more);
  }
  // Only the end is looked at: a tail of closing tags longer than the scan
  // hides the element.
  std::string closing;
  while (closing.size() <= kTailScanBytes) closing += "</a>";
  EXPECT_TRUE(TailSaysMore(std::string(100000, ' ') + "<hayMas>S</hayMas>" + envelope_end));
  EXPECT_FALSE(TailSaysMore("<hayMas>S</hayMas>" + closing));
}

// A result file that fills up on a page is dropped whole: no page of it is
// kept, no later page is asked for (none could be kept), and the line says
// why; no page is named as failed, since none is kept.
TEST_F(PagedListTest, AResultThatCannotBeWrittenStopsTheListAndLeavesNoPart) {
  for (const ListKind& list : Lists()) {
    for (int pages_written : {0, 1, 2}) {
      for (bool silent : {false, true}) {
        SCOPED_TRACE(std::string(list.code) + " after " + std::to_string(pages_written) +
                     " pages" + (silent ? " silent" : ""));
        Reset();
        settings.LSILENCIOSO = silent;
        fake.files.writes_left[OutPath(list.file)] = pages_written;
        const std::vector<std::string> pages = {Page(list, 1, 2, true), Page(list, 2, 2, true),
                                                Page(list, 3, 2, true), Page(list, 4, 1, false)};
        Answers(pages);
        list.query(run);
        // The page that could not be written had already said that another
        // follows, so that one was asked for while it was written; nothing
        // after it was, and nothing of it is kept anywhere.
        const int failed = pages_written + 1;
        ASSERT_EQ(fake.system.posts.size(), static_cast<std::size_t>(failed + 1));
        EXPECT_EQ(fake.system.posts.back().body, Request(list, failed + 1));
        EXPECT_EQ(FilesHolding(list, failed + 1), "");
        ExpectCopiesOf(list, failed, pages[failed - 1]);
        EXPECT_EQ(File(OutPath(list.file)), "<absent>");
        const std::string line = "NO SE PUDO GRABAR " + OutPath(list.file) +
                                 " - No space left on device";
        EXPECT_EQ(ErrorFile(), line + "\r\n");
        EXPECT_EQ(Boxes(), silent ? std::vector<std::string>{}
                                  : std::vector<std::string>{"plain|VEZORAD 1.2|" + line});
      }
    }
  }
}

TEST_F(PagedListTest, AFailureOfTheFirstPageIsReportedAsAlways) {
  for (const ListKind& list : Lists()) {
    for (const Failure& f : PageFailures()) {
      SCOPED_TRACE(std::string(list.code) + " " + f.label);
      Reset();
      settings.LSILENCIOSO = false;
      fake.files.files[OutPath(list.file)] = "previous run\r\n";
      Answers({f.answer(list), Page(list, 2, 1, false)});
      list.query(run);
      EXPECT_EQ(fake.system.posts.size(), 1u);
      EXPECT_EQ(File(OutPath(list.file)), "<absent>");
      EXPECT_EQ(ErrorFile(), f.lines.empty() ? "<absent>" : f.lines);
      EXPECT_EQ(Boxes(), f.boxes);
    }
  }
}

TEST_F(PagedListTest, NoClientForAPageIsNamedToo) {
  for (const ListKind& list : Lists()) {
    SCOPED_TRACE(list.code);
    Reset();
    // The first page is answered; the second page's client cannot be created.
    fake.system.http_handler = [this, &list](const platform::RecordedPost&) {
      fake.system.http_available = false;
      return platform::HttpResponse{200, Page(list, 1, 1, true)};
    };
    list.query(run);
    EXPECT_EQ(fake.system.posts.size(), 1u);
    EXPECT_EQ(File(OutPath(list.file)), Lines(list, 1, 1, 1));
    // The cause's line, then the list's.
    EXPECT_EQ(ErrorFile(),
              "NO se Pudo Crear el Objeto oWSFE;se Cancela el Programa\r\n" + PageFailed(2) + "\r\n");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{
                           "plain||NO se Pudo Crear el Objeto oWSFE;se Cancela el Programa",
                           "plain|VEZORAD 1.2|" + PageFailed(2)}));
  }
}

TEST_F(PagedListTest, ASendThatCannotCompleteNamesThePageBeforeItEndsTheRun) {
  for (const ListKind& list : Lists()) {
    for (bool silent : {false, true}) {
      SCOPED_TRACE(std::string(list.code) + (silent ? " silent" : ""));
      Reset();
      settings.LSILENCIOSO = silent;
      int posts = 0;
      fake.system.http_handler = [&](const platform::RecordedPost&) -> platform::HttpResponse {
        if (++posts == 3) throw platform::SendFailure(7, "Couldn't connect to server (7)");
        return {200, Page(list, posts, 2, true)};
      };
      EXPECT_THROW(list.query(run), platform::SendFailure);
      EXPECT_EQ(posts, 3);
      EXPECT_EQ(File(OutPath(list.file)), Lines(list, 1, 2, 2));
      EXPECT_EQ(ErrorFile(), PageFailed(3) + "\r\n");
      EXPECT_EQ(Boxes(), silent ? std::vector<std::string>{}
                                : std::vector<std::string>{"plain|VEZORAD 1.2|" + PageFailed(3)});
    }
  }
}

// A run asked to stop asks for no further page: the page it did not get is
// named (after the first), then the interruption, with no box even when
// shown; the pages before stay. Noted between pages, or while an exchange
// was under way (abandoned with Interrupted).
TEST_F(PagedListTest, ARunAskedToStopKeepsThePagesItHasAndSaysSo) {
  const std::string stopped = "EJECUCION INTERRUMPIDA - SE\xD1" "AL 15";
  struct Case {
    std::string what;
    int checks_before_signal;  // InterruptSignal calls that still answer 0; -1 never
    int abandoned_post;        // the post that throws Interrupted; 0 none
    int posts;                 // posts made (the last one may be a page asked
                               // for ahead, while the one before was written)
    int pages_kept;
    std::string error_file;
  } cases[] = {
      {"before the first page", 0, 0, 0, 0, stopped + "\r\n"},
      // Page 3 was asked for while page 2 was written; it is dropped.
      {"between pages 2 and 3", 2, 0, 3, 2, PageFailed(3) + "\r\n" + stopped + "\r\n"},
      {"during page 1", -1, 1, 1, 0, stopped + "\r\n"},
      // Page 4, asked for while page 3 was written, abandoned.
      {"during page 4", -1, 4, 4, 3, PageFailed(4) + "\r\n" + stopped + "\r\n"},
  };
  for (const ListKind& list : Lists()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(list.code) + " " + c.what);
      Reset();
      run.reported_interruption = 0;
      settings.LSILENCIOSO = false;
      fake.system.checks_before_interrupt = 0;
      fake.system.interrupt_after_checks = c.checks_before_signal;
      fake.system.interrupt_signal = 15;
      int posts = 0;
      fake.system.http_handler = [&](const platform::RecordedPost&) -> platform::HttpResponse {
        if (++posts == c.abandoned_post) throw platform::Interrupted(15);
        return {200, Page(list, posts, 2, true)};
      };
      list.query(run);
      EXPECT_EQ(posts, c.posts);
      EXPECT_EQ(FilesHolding(list, c.pages_kept + 1), "");
      // Stopped between pages, the copies hold the last page written; a page
      // whose exchange was abandoned has its request kept, as it is sent.
      if (c.pages_kept > 0 && c.abandoned_post == 0) {
        ExpectCopiesOf(list, c.pages_kept, Page(list, c.pages_kept, 2, true));
      }
      if (c.abandoned_post > 0) {
        EXPECT_EQ(File(RequestCopy()),
                  Wrap(list.request, PageBody(list.first_body, c.abandoned_post), "********",
                       "********"));
      }
      EXPECT_EQ(File(OutPath(list.file)),
                c.pages_kept == 0 ? "<absent>" : Lines(list, 1, c.pages_kept, 2));
      EXPECT_EQ(ErrorFile(), c.error_file);
      EXPECT_EQ(Boxes(), std::vector<std::string>{});
    }
  }
  fake.system.interrupt_after_checks = -1;
}

TEST_F(PagedListTest, ASendFailureOfTheFirstPageAddsNoLine) {
  for (const ListKind& list : Lists()) {
    SCOPED_TRACE(list.code);
    Reset();
    fake.system.send_failure = platform::SendFailure(7, "Couldn't connect to server (7)");
    EXPECT_THROW(list.query(run), platform::SendFailure);
    fake.system.send_failure.reset();
    EXPECT_EQ(ErrorFile(), "<absent>");
    EXPECT_TRUE(Boxes().empty());
  }
}

TEST_F(PagedListTest, TheFieldDumpCollectsTheRecordsOfEveryPage) {
  const ListKind list = Lists()[0];
  settings.LDEBUG = true;
  fake.files.files["valores1.txt"] = "old\r\n";
  Answers({Page(list, 1, 1, true), Page(list, 2, 1, false)});
  list.query(run);
  EXPECT_EQ(File("valores1.txt"),
            "CODCTACTE -----> 101\r\nCODMONEDA -----> PES\r\nOPCIONTRANSFERENCIA -----> ADC\r\n"
            "CODCTACTE -----> 201\r\nCODMONEDA -----> PES\r\nOPCIONTRANSFERENCIA -----> ADC\r\n");
}

TEST_F(PagedListTest, TheBoundEndsAServiceThatAlwaysHasMore) {
  for (const ListKind& list : Lists()) {
    // One list interactive, the other silent.
    for (bool silent : {std::string(list.code) == "L2"}) {
      SCOPED_TRACE(std::string(list.code) + (silent ? " silent" : ""));
      Reset();
      settings.LSILENCIOSO = silent;
      fake.files.files.erase(OutPath(list.file));
      int posts = 0;
      bool requests_in_order = true;
      fake.system.http_handler = [&](const platform::RecordedPost& post) {
        ++posts;
        requests_in_order = requests_in_order && post.body == Request(list, posts);
        fake.system.posts.clear();  // thousands of requests need not be kept
        return platform::HttpResponse{200, Page(list, 1, 1, true)};
      };
      list.query(run);
      EXPECT_EQ(posts, 10000);
      EXPECT_TRUE(requests_in_order);
      EXPECT_EQ(File(OutPath(list.file)).size(), 10000 * list.line(Id(1, 1)).size());
      EXPECT_EQ(ErrorFile(), std::string(kBound) + "\r\n");
      EXPECT_EQ(Boxes(), silent ? std::vector<std::string>{}
                                : std::vector<std::string>{"plain|VEZORAD 1.2|" +
                                                           std::string(kBound)});
    }
  }
}

// The bound's own logic, on a short bound.
TEST_F(PagedListTest, TheBoundCountsPages) {
  const ListKind list = Lists()[0];
  struct Case {
    int pages_answered;  // the page whose answer says no more follow (0: none does)
    int requests;
    std::string error_file;
  } cases[] = {
      {2, 2, "<absent>"},
      {3, 3, "<absent>"},
      {0, 3,
       "LISTADO INCOMPLETO: SE ALCANZO EL LIMITE DE 3 PAGINAS; SE CONSERVAN LAS PAGINAS "
       "RECIBIDAS\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages_answered);
    Reset();
    fake.files.files.erase(OutPath(list.file));
    for (int page = 1; page <= 4; ++page) Answers({Page(list, page, 1, page != c.pages_answered)});
    PagedList paged{list.request, list.first_body, "ARRAYINFOSCTACTE", "ARRAYOBSERVACIONES",
                    [this](TXmlDocument&) { WRITEFILE(run, OutPath("pages.txt"), "page"); }};
    FetchPagedList(run, QueryCommon{"20111111112", "H", false}, paged, 3);
    EXPECT_EQ(fake.system.posts.size(), static_cast<std::size_t>(c.requests));
    std::string pages;
    for (int i = 0; i < c.requests; ++i) pages += "page\r\n";
    EXPECT_EQ(File(OutPath("pages.txt")), pages);
    fake.files.files.erase(OutPath("pages.txt"));
    EXPECT_EQ(ErrorFile(), c.error_file);
  }
}

TEST(PageBodyTest, ThePageNumberFollowsTheFirstBodyFromPageTwo) {
  const std::string first = "         <rolCUITRepresentada>E</rolCUITRepresentada>\r\n";
  EXPECT_EQ(PageBody(first, 1), first);
  EXPECT_EQ(PageBody(first, 2), first + "         <nroPagina>2</nroPagina>\r\n");
  EXPECT_EQ(PageBody(first, 10000), first + "         <nroPagina>10000</nroPagina>\r\n");
}

}  // namespace
}  // namespace vezorad
