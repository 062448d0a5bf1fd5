/*
 * Formats civil times as short text and converts epoch seconds to local civil time with the
 * platform's reentrant conversion.
 */
#include "browser/time_text.h"

#include <ctime>

namespace ms {

std::string timeText(const CivilTime& t) {
    std::string s =
        std::to_string(t.year) + "-" + std::to_string(t.month) + "-" + std::to_string(t.day) + "-";
    // The time part stops at the last non-zero field: 9:05:00 gives "9:5", and 00:00:00 leaves
    // only the date with its trailing "-".
    if (t.second != 0)
        s += std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second);
    else if (t.minute != 0) s += std::to_string(t.hour) + ":" + std::to_string(t.minute);
    else if (t.hour != 0) s += std::to_string(t.hour) + ":";
    return s;
}

CivilTime localCivilTime(int64_t unixSeconds, bool* ok) {
    std::time_t tt = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    CivilTime c;
#ifdef _WIN32
    bool good = ::localtime_s(&tm, &tt) == 0;
#else
    bool good = ::localtime_r(&tt, &tm) != nullptr;
#endif
    // tm_year counts from 1900 and tm_mon from 0; when the conversion fails c keeps its defaults,
    // 1970-1-1 at midnight.
    if (good) c = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    if (ok) *ok = good;
    return c;
}

std::string timeText(int64_t unixSeconds) {
    bool ok = false;
    CivilTime c = localCivilTime(unixSeconds, &ok);
    return ok ? timeText(c) : std::string();
}

}  // namespace ms
