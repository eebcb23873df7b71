// Suggestions for misspelt names: the optimal string alignment distance
// between two names, and the nearest of a list within a bound that grows
// with the name's length.
#include "compiler/suggestions.h"

#include <algorithm>

#include "compiler/strings.h"

namespace qv::basic {

namespace {

size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::string closestName(std::string_view word, const std::vector<std::string>& candidates) {
  const std::string key = lowerCase(word);
  if (key.empty()) return {};
  // One edit in a short name, one more for every four letters beyond three;
  // never as many edits as the name has letters.
  const size_t bound = std::min(1 + (key.size() > 3 ? (key.size() - 3) / 4 : 0), key.size() - 1);
  std::string best;
  size_t bestDistance = bound + 1;
  for (const std::string& c : candidates) {
    std::string other = lowerCase(c);
    if (other == key) continue;
    size_t d = editDistance(key, other);
    if (d < bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  return best;
}

std::string didYouMean(std::string_view word, const std::vector<std::string>& candidates) {
  if (word.empty()) return {};
  std::string best = closestName(word, candidates);
  return best.empty() ? std::string() : "; did you mean " + best + "?";
}

}  // namespace qv::basic
