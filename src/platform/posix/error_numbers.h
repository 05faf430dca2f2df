// SPDX-License-Identifier: Apache-2.0
// The one translation of a system error (errno) into the numbers of the
// program's error-text table, so that messages such as "ERROR    5 ACCESS
// DENIED AL BORRAR ..." read the same on every system.
#pragma once

namespace vezorad::platform {

// Table number of an errno value: ENOENT 2, ENOTDIR 3, EMFILE/ENFILE 4,
// EACCES/EPERM/EEXIST/EISDIR/ENOTEMPTY 5, EBADF 6, ENOMEM 8, EROFS 19,
// EIO/ENOSPC 29, EBUSY/ETXTBSY 32, EINVAL 87; 0 stays 0 (no error); any other
// value is 31, the general failure.
int TableErrorNumber(int error);

}  // namespace vezorad::platform
