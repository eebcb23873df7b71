// Searching a text for a pattern.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

// Occurrences of pattern in text that do not overlap, scanning from the front
// and resuming behind each match; 0 when either is empty.
uint32_t countOccurrences(std::string_view text, std::string_view pattern);

}  // namespace qv
