#include "util/clock.h"

namespace vezorad {

Date ToDate(const platform::LocalTime& t) {
  Date d;
  d.empty = false;
  d.year = t.year;
  d.month = t.month;
  d.day = t.day;
  return d;
}

Timestamp ToTimestamp(const platform::LocalTime& t) {
  Timestamp ts;
  ts.date = ToDate(t);
  ts.millis_of_day =
      ((static_cast<std::int64_t>(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
  return ts;
}

Date DATE(platform::System& system) { return ToDate(system.Now()); }

Timestamp HB_DATETIME(platform::System& system) { return ToTimestamp(system.Now()); }

}  // namespace vezorad
