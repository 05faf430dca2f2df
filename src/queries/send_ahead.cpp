// SPDX-License-Identifier: Apache-2.0
#include "queries/send_ahead.h"

#include <system_error>
#include <utility>

namespace vezorad {

SendAhead::SendAhead(platform::System& system) : system_(system) {}

SendAhead::~SendAhead() {
  Drop();
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void SendAhead::Start(WsnegSend send) {
  envelope_ = send.envelope;
  pending_ = true;
  if (send.may_hold) {
    send.hold = [this] { HoldUntilAsked(); };
    send.hold_after = kHeldAhead;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = std::move(send);
    busy_ = true;
    asked_ = false;
    answer_.reset();
    failure_ = nullptr;
  }
  if (thread_.joinable()) {
    changed_.notify_all();
    return;
  }
  try {
    thread_ = std::thread([this] { Serve(); });
  } catch (const std::system_error&) {
    // No thread to be had: the send is made here and now, and taken as any
    // (nothing to hold it for).
    std::optional<std::string> answer;
    std::exception_ptr failure;
    WsnegSend now = std::move(*job_);
    job_.reset();
    now.hold = nullptr;
    try {
      answer = SendToWsneg(system_, now);
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = std::move(answer);
    failure_ = std::move(failure);
    busy_ = false;
  }
}

void SendAhead::AskAndWait(std::unique_lock<std::mutex>& lock) {
  asked_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] { return !busy_; });
}

void SendAhead::HoldUntilAsked() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return asked_ || stopping_; });
}

std::optional<std::string> SendAhead::Take() {
  std::unique_lock<std::mutex> lock(mutex_);
  AskAndWait(lock);
  pending_ = false;
  envelope_.clear();
  std::optional<std::string> answer = std::move(answer_);
  answer_.reset();
  std::exception_ptr failure = std::exchange(failure_, nullptr);
  lock.unlock();
  if (failure) std::rethrow_exception(failure);
  return answer;
}

void SendAhead::Wait() {
  if (!pending_) return;
  std::unique_lock<std::mutex> lock(mutex_);
  AskAndWait(lock);
}

void SendAhead::Drop() {
  if (!pending_) return;
  try {
    Take();
  } catch (...) {
    // A dropped send's failure is no failure of the run.
  }
}

void SendAhead::Serve() {
  system_.PrepareHelperThread();
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || job_.has_value(); });
    if (stopping_) return;
    WsnegSend send = std::move(*job_);
    job_.reset();
    lock.unlock();
    std::optional<std::string> answer;
    std::exception_ptr failure;
    try {
      // The client is created and released inside: its connection is back
      // in the pool before the run's thread learns that the send ended.
      answer = SendToWsneg(system_, send);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    answer_ = std::move(answer);
    failure_ = std::move(failure);
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace vezorad
