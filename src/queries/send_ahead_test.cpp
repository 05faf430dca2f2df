// SPDX-License-Identifier: Apache-2.0
// The helper thread of a paged list: one send at a time, on a thread of its
// own, its outcome reaching the run only through Take.
#include "queries/send_ahead.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace vezorad {
namespace {

WsnegSend Send(const std::string& envelope) {
  WsnegSend send;
  send.may_hold = true;
  send.url = "https://fecred.example/wsfecred";
  send.headers = {{"SOAPAction", "x"}};
  send.envelope = envelope;
  send.megabytes = 1;
  return send;
}

TEST(SendAheadTest, SendsOneAfterTheOtherOnOneThreadOfItsOwn) {
  platform::FakePlatform fake;
  std::vector<std::thread::id> threads;
  fake.system.http_handler = [&](const platform::RecordedPost& post) {
    threads.push_back(std::this_thread::get_id());
    return platform::HttpResponse{200, "answer to " + post.body};
  };
  {
    SendAhead ahead(fake.system);
    EXPECT_EQ(ahead.pending_envelope(), nullptr);
    for (const std::string envelope : {"page 2", "page 3", "page 4"}) {
      ahead.Start(Send(envelope));
      ASSERT_NE(ahead.pending_envelope(), nullptr);
      EXPECT_EQ(*ahead.pending_envelope(), envelope);
      EXPECT_EQ(ahead.Take(), std::optional<std::string>("answer to " + envelope));
      EXPECT_EQ(ahead.pending_envelope(), nullptr);
    }
  }
  ASSERT_EQ(threads.size(), 3u);
  EXPECT_NE(threads[0], std::this_thread::get_id());
  EXPECT_EQ(threads[1], threads[0]);
  EXPECT_EQ(threads[2], threads[0]);
  EXPECT_EQ(fake.system.helper_threads_prepared, 1);
  ASSERT_EQ(fake.system.answer_limits.size(), 3u);
  EXPECT_EQ(fake.system.answer_limits[0], 1u << 20);
}

// While the run's thread still works on its page, a send ahead takes in at
// most kHeldAhead bytes of its answer: past them it waits for Take (or
// Wait, or the end of the object) and only then takes the rest in whole.
// An answer below the mark is never held.
TEST(SendAheadTest, ASendAheadHoldsItsAnswerUntilAskedFor) {
  platform::FakePlatform fake;
  const std::string long_answer(kHeldAhead * 4, 'x');
  fake.system.http_responses.push_back({200, long_answer});
  fake.system.http_responses.push_back({200, "short"});
  fake.system.http_responses.push_back({200, long_answer});
  const auto wait_for_hold = [&](int held) {
    for (int i = 0; i < 2000 && fake.system.answers_held < held; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(fake.system.answers_held, held);
  };
  {
    SendAhead ahead(fake.system);
    ahead.Start(Send("page 2"));
    wait_for_hold(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(fake.system.answers_released, 0) << "the answer went on before it was asked for";
    EXPECT_EQ(ahead.Take(), std::optional<std::string>(long_answer));
    EXPECT_EQ(fake.system.answers_released, 1);

    ahead.Start(Send("page 3"));
    EXPECT_EQ(ahead.Take(), std::optional<std::string>("short"));
    EXPECT_EQ(fake.system.answers_held, 1);

    // A send that may not be held (a debug run's) takes its answer whole.
    fake.system.http_responses.push_back({200, long_answer});
    WsnegSend unheld = Send("page 4");
    unheld.may_hold = false;
    ahead.Start(unheld);
    EXPECT_EQ(ahead.Take(), std::optional<std::string>(long_answer));
    EXPECT_EQ(fake.system.answers_held, 1);

    // Held when the list ends: let go, waited for and dropped.
    ahead.Start(Send("page 5"));
    wait_for_hold(2);
  }
  EXPECT_EQ(fake.system.answers_released, 2);
}

TEST(SendAheadTest, TakeGivesTheSendsFailureOrItsMissingClient) {
  platform::FakePlatform fake;
  SendAhead ahead(fake.system);
  fake.system.send_failure = platform::SendFailure(7, "Couldn't connect to server (7)");
  ahead.Start(Send("page 2"));
  EXPECT_THROW(ahead.Take(), platform::SendFailure);
  fake.system.send_failure.reset();
  fake.system.http_responses.push_back({200, std::string(2 << 20, 'x')});
  ahead.Start(Send("page 3"));
  try {
    ahead.Take();
    ADD_FAILURE() << "an answer past the bound was taken";
  } catch (const platform::SendFailure& failure) {
    EXPECT_EQ(failure.text(), "RESPUESTA MAYOR QUE MAX_ANSWER_MB (1 MB)");
  }
  fake.system.http_available = false;
  ahead.Start(Send("page 4"));
  EXPECT_EQ(ahead.Take(), std::nullopt);
}

TEST(SendAheadTest, ADroppedSendIsForgottenWithItsFailure) {
  platform::FakePlatform fake;
  {
    SendAhead ahead(fake.system);
    fake.system.send_failure = platform::SendFailure(28, "Timeout was reached (28)");
    ahead.Start(Send("page 2"));
    ahead.Wait();
    ahead.Drop();
    EXPECT_EQ(ahead.pending_envelope(), nullptr);
    fake.system.send_failure.reset();
    fake.system.http_responses.push_back({200, "page 3's answer"});
    ahead.Start(Send("page 3"));
    // Ended without a Take: the send is waited for and dropped.
  }
  ASSERT_EQ(fake.system.posts.size(), 2u);
  EXPECT_EQ(fake.system.posts[1].body, "page 3");
  EXPECT_TRUE(fake.system.http_responses.empty());
}

}  // namespace
}  // namespace vezorad
