#include "util/clock.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace vezorad {
namespace {

TEST(Clock, TodayAndNowFromTheLocalClock) {
  platform::FakeSystem system;
  system.now = platform::LocalTime{2020, 1, 21, 13, 47, 43, 5, -3 * 3600};
  EXPECT_EQ(DTOS(DATE(system)), "20200121");
  EXPECT_EQ(HB_TTOS(HB_DATETIME(system)), "20200121134743005");
  system.now = platform::LocalTime{2024, 2, 29, 23, 59, 59, 999, 0};
  EXPECT_EQ(DTOC(DATE(system)), "29/02/2024");
  EXPECT_EQ(HB_TTOS(AddDays(HB_DATETIME(system), 1.0 / 24)), "20240301005959999");
}

}  // namespace
}  // namespace vezorad
