// SPDX-License-Identifier: Apache-2.0
// One WSFECRED send at a time on a thread of its own, so that a paged list
// asks for its next page while it still reads and writes the page it has.
//
// The send is SendToWsneg: it uses the system only to create its HTTP
// client and touches nothing of the run, so the run's thread goes on with
// its files, boxes and reading meanwhile. One send is under way at most,
// and the run's thread sends nothing itself while one is: the pages of a
// list keep going out one after the other, on the one connection the
// client's pool keeps open.
//
// While the run's thread still reads and writes its page, a send ahead that
// may be held keeps at most kHeldAhead bytes of its answer in memory (a
// send of a debug run is never held): past them it
// waits, and the rest of the answer waits with the network, until the run's
// thread asks for it (Take or Wait). So a list holds one page and the start
// of the next, never two pages, and the service still builds and sends the
// next page meanwhile.
//
// A send's answer reaches the run only through Take, on the run's thread;
// a send dropped (Drop, or the object's end) has its answer, or its
// failure, forgotten: nothing of it is written, shown or reported.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "soap/exchange.h"
#include "util/answer_body.h"

namespace vezorad {

// The most of an answer asked for ahead that is taken in before the run's
// thread asks for it: below the size at which a body takes its first large
// part, so that part is taken once the page before has let go of its own.
inline constexpr std::uint64_t kHeldAhead = kSmallBody / 2;

class SendAhead {
 public:
  explicit SendAhead(platform::System& system);
  // Drops a send under way or not taken (waiting for it to end) and ends
  // the thread.
  ~SendAhead();
  SendAhead(const SendAhead&) = delete;
  SendAhead& operator=(const SendAhead&) = delete;

  // Starts `send` on the thread (created at the first Start). Requires that
  // no send is pending (started and neither taken nor dropped).
  void Start(WsnegSend send);
  // The envelope of the pending send; nullptr when none is pending.
  const std::string* pending_envelope() const { return pending_ ? &envelope_ : nullptr; }
  // Lets the pending send take in the rest of its answer, waits for it to
  // end and returns what SendToWsneg returned for it, or throws what it
  // threw. Requires a pending send; none is pending afterwards.
  std::optional<std::string> Take();
  // Lets the pending send, if any, take in the rest of its answer and waits
  // for it to end, keeping its outcome for Take: afterwards no send is under
  // way, so the run's thread may make exchanges of its own (a ticket
  // renewed) without two at once.
  void Wait();
  // Waits for the pending send, if any, to end and forgets its outcome.
  void Drop();

 private:
  void Serve();
  // On the send's thread, past kHeldAhead bytes: waits until the run's
  // thread asks for the answer.
  void HoldUntilAsked();
  // With mutex_ held: lets a held send go on and waits for it to end.
  void AskAndWait(std::unique_lock<std::mutex>& lock);

  platform::System& system_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Guarded by mutex_:
  std::optional<WsnegSend> job_;       // handed over, not yet begun
  bool busy_ = false;                  // a send begun and not yet ended
  bool asked_ = false;                 // the run's thread wants the answer now
  bool stopping_ = false;
  std::optional<std::string> answer_;  // the last send's outcome
  std::exception_ptr failure_;
  // The run's thread only:
  bool pending_ = false;
  std::string envelope_;
};

}  // namespace vezorad
