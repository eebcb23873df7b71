// The text display of the virtual PC: 80 columns by 25 rows of cells, each a
// character byte and an attribute byte.
#pragma once

#include <cstdint>

namespace qv {

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr uint16_t kScreenBytes = kTextColumns * kTextRows * 2;  // 4000

}  // namespace qv
