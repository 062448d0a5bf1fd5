#pragma once
// The browser's short time text: year, month and day without leading zeros joined by "-", then
// the time of day down to its last non-zero field ("2023-5-7-9:5:3", "2023-5-7-9:5",
// "2023-5-7-9:", "2023-5-7-"). Any field values are printed as given.
#include <cstdint>
#include <string>

namespace ms {

struct CivilTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

std::string timeText(const CivilTime& t);

// Seconds since the epoch in local time. Times the C library cannot convert give an empty text.
std::string timeText(int64_t unixSeconds);
CivilTime localCivilTime(int64_t unixSeconds, bool* ok = nullptr);

}  // namespace ms
