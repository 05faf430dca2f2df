// SPDX-License-Identifier: Apache-2.0
#include "platform/posix/error_numbers.h"

#include <cerrno>

namespace vezorad::platform {

// Several errno values share one case, so the table holds fewer numbers than the errors it
// receives.
int TableErrorNumber(int error) {
  switch (error) {
    case 0:
      return 0;
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    // Linux and POSIX give different codes for unlinking a folder, and both land here, so Remove
    // reports 5 either way.
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case ENOTEMPTY:
      return 5;
    case EBADF:
      return 6;
    case ENOMEM:
      return 8;
    case EROFS:
      return 19;
    case EIO:
    case ENOSPC:
      return 29;
    case EBUSY:
    case ETXTBSY:
      return 32;
    case EINVAL:
      return 87;
    // Negative numbers and any errno not named above, such as EAGAIN or EXDEV, give 31.
    default:
      return 31;
  }
}

}  // namespace vezorad::platform
