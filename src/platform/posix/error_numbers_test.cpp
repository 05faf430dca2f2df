// SPDX-License-Identifier: Apache-2.0
#include "platform/posix/error_numbers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace vezorad::platform {
namespace {

// One errno value and the table number expected for it.
struct Case {
  int error;
  int number;
};

TEST(TableErrorNumber, MapsEachNamedErrorOntoItsTableNumber) {
  // Each value of a shared case gets its own row, so dropping one label from a group fails its
  // row.
  const Case cases[] = {
      {0, 0},          {ENOENT, 2},   {ENOTDIR, 3},  {EMFILE, 4},     {ENFILE, 4},
      {EACCES, 5},     {EPERM, 5},    {EEXIST, 5},   {EISDIR, 5},     {ENOTEMPTY, 5},
      {EBADF, 6},      {ENOMEM, 8},   {EROFS, 19},   {EIO, 29},       {ENOSPC, 29},
      {EBUSY, 32},     {ETXTBSY, 32}, {EINVAL, 87},
  };
  for (const Case& c : cases) {
    // errno numbers differ between systems, so the trace adds the error's text to its number.
    SCOPED_TRACE(std::string("errno ") + std::to_string(c.error) + " " + std::strerror(c.error));
    EXPECT_EQ(TableErrorNumber(c.error), c.number);
  }
}

TEST(TableErrorNumber, AnyOtherErrorIsTheGeneralFailure) {
  // Errno values the switch does not name, plus -1 and 9999, must all reach the default.
  const int others[] = {EAGAIN, ELOOP, ENAMETOOLONG, EXDEV, EFBIG, EDQUOT, EINTR, ESPIPE, -1, 9999};
  for (const int error : others) {
    SCOPED_TRACE(error);
    EXPECT_EQ(TableErrorNumber(error), 31);
  }
}

}  // namespace
}  // namespace vezorad::platform
