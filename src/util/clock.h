// Today and now on the local clock, as the value types of values.h.
#pragma once

#include "platform/platform.h"
#include "util/values.h"

namespace vezorad {

// The date and timestamp that a local clock reading stands for.
Date ToDate(const platform::LocalTime& t);
Timestamp ToTimestamp(const platform::LocalTime& t);

// Today's date on the local clock.
Date DATE(platform::System& system);
// The local date and time now, to the millisecond.
Timestamp HB_DATETIME(platform::System& system);

}  // namespace vezorad
