// "Did you mean": the name a misspelt one most likely stands for, by edit
// distance (a swap of two neighbouring letters counts as one edit).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::basic {

// Of `candidates`, the one nearest to `word` without regard to case, when it
// is near enough to be a likely misspelling; empty otherwise. `word` itself
// is never suggested.
std::string closestName(std::string_view word, const std::vector<std::string>& candidates);

// "; did you mean X?" for the nearest candidate, or nothing.
std::string didYouMean(std::string_view word, const std::vector<std::string>& candidates);

}  // namespace qv::basic
