// SPDX-License-Identifier: Apache-2.0
// For the file-system tests of each system: copies started together append
// to one file that does not exist yet (the error log, the box log). Each
// must create it or append to the one another copy has just created; no
// line may be lost to the race.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vezorad::platform {

// `rounds` times: removes `path` (`remove`), starts eight writers together,
// each with a FileSystem of its own (as each copy keeps its own last
// failure) appending one line, then checks that every append succeeded and,
// with `count_lines`, that `read` finds the eight lines.
template <typename SystemFileSystem>
void ExpectRacingAppendsAllLand(const std::string& path, int rounds,
                                const std::function<void()>& remove,
                                const std::function<std::string()>& read, bool count_lines) {
  constexpr int kWriters = 8;
  for (int round = 0; round < rounds; ++round) {
    remove();
    std::atomic<bool> go{false};
    std::atomic<int> failed{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&, w] {
        SystemFileSystem files;
        while (!go.load()) {
        }
        if (!files.Append(path, "line " + std::to_string(w) + "\r\n")) ++failed;
      });
    }
    go = true;
    for (std::thread& t : writers) t.join();
    ASSERT_EQ(failed.load(), 0) << "round " << round;
    if (!count_lines) continue;
    const std::string content = read();
    ASSERT_EQ(std::count(content.begin(), content.end(), '\n'), kWriters) << "round " << round;
  }
}

}  // namespace vezorad::platform
