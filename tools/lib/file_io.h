// Whole-file reads and writes for the command-line tools.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path, std::string& error);
bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace qv
