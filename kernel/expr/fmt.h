// The time and date conversions of FMT(). Each gives nothing for a value it
// cannot convert; FMT() then yields the empty string.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// "T$": seconds since midnight (below 86400) to the time text.
std::optional<std::string> formatTimeNumber(uint32_t seconds);
// "$T": "H:M:S" with one or two digits each, then optionally spaces, a/p and
// spaces and m; the time number.
std::optional<uint32_t> readTimeText(std::string_view text);
// "D$": a date number of 6 digits, or 7 beginning with 1, to the date text.
std::optional<std::string> formatDateNumber(uint32_t number);
// "$D": "M/D/Y" or "M-D-Y", a two- or four-digit year in 1910..2099; the date
// number.
std::optional<uint32_t> readDateText(std::string_view text);

}  // namespace qv
