// Random sequences of every variable operation checked against a plain model of
// what each variable must hold, with the heap walk after every step; once
// plainly and once with the heap moving before every allocation.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

#include "tests/unit/core/variables_fixture.h"

namespace qv::test {
namespace {

struct Expected {
  int kind = 2;  // 0 integer, 1 real, 2 string
  int16_t integer = 0;
  double real = 0;
  std::string text;
};

constexpr int kScalars = 12;  // variables 0..11 are scalars, 12..15 arrays
constexpr int kArrays = 4;

class VariableModel : public VariablesTest {
 protected:
  std::mt19937 rng{12345};
  std::map<std::pair<int, int>, Expected> model;  // (number, index) -> value
  std::map<int, int> bounds;                      // array -> upper bound, absent: undimensioned

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  std::string randomText() {
    std::string s(pick(40), ' ');
    for (char& c : s) c = char('a' + pick(26));
    return s;
  }
  // A variable and index to store into; arrays are dimensioned first if needed.
  std::pair<int, int> target() {
    if (pick(3)) return {pick(kScalars), -1};
    const int a = kScalars + pick(kArrays);
    if (!bounds.count(a)) dimension(a, pick(30));
    return {a, pick(bounds[a] + 1)};
  }
  void dimension(int a, int n) {
    ASSERT_TRUE(dimensionArray(k, uint8_t(a), uint16_t(n)));
    bounds[a] = n;
    for (auto it = model.begin(); it != model.end();)
      it = it->first.first == a ? model.erase(it) : std::next(it);
  }
  void forget(int number) {
    for (auto it = model.begin(); it != model.end();)
      it = it->first.first == number ? model.erase(it) : std::next(it);
  }

  void step() {
    const auto [n, i] = target();
    Expected& e = model[{n, i}];
    switch (pick(10)) {
      case 0:
        e = {0, int16_t(pick(65536) - 32768), 0, ""};
        ASSERT_TRUE(storeInteger(k, uint8_t(n), int16_t(i), e.integer));
        break;
      case 1:
        e = {1, 0, pick(100000) / 7.0, ""};
        ASSERT_TRUE(storeReal(k, uint8_t(n), int16_t(i), e.real));
        break;
      case 2: {
        // Copy from another scalar, as X$ = Y$ does.
        const int from = pick(kScalars);
        VariableValue v;
        ASSERT_TRUE(readVariable(k, uint8_t(from), v));
        const Expected source = model.count({from, -1}) ? model[{from, -1}] : Expected{};
        if (source.kind != 2) break;
        ASSERT_TRUE(copyString(k, uint8_t(n), int16_t(i), v.address, v.length));
        model[{n, i}] = source;
        break;
      }
      case 3: {
        // Grow or shrink a string in place and fill what was added.
        if (e.kind != 2) break;
        const std::string more = randomText();
        const auto length = uint16_t(pick(2) ? e.text.size() + more.size() : e.text.size() / 2);
        ASSERT_TRUE(resizeString(k, uint8_t(n), int16_t(i), length));
        if (length > e.text.size())
          std::memcpy(dataAt(k, k.vars.trackedAddress + e.text.size()), more.data(),
                      length - e.text.size());
        e.text = length > e.text.size() ? e.text + more : e.text.substr(0, length);
        break;
      }
      case 4: {
        // A temporary adopted by the destination, as an assignment of a result.
        uint8_t t = 0;
        e = {2, 0, 0, randomText()};
        ASSERT_TRUE(allocateTemporary(k, t));
        ASSERT_TRUE(storeText(k, t, -1, e.text));
        ASSERT_TRUE(adoptTemporary(k, uint8_t(n), int16_t(i), t));
        break;
      }
      case 5:
        if (pick(4) == 0) {
          deleteVariable(k, uint8_t(n));
          forget(n);
          bounds.erase(n);
        }
        break;
      case 6:
        if (i >= 0 && pick(4) == 0) dimension(n, pick(30));
        break;
      case 7:
        if (pick(20) == 0) {
          const bool keep = pick(2);
          clearVariables(k, keep);
          for (auto& [key, value] : model) value = Expected{};
          if (!keep) {
            bounds.clear();
            model.clear();
          }
        }
        break;
      default:
        e = {2, 0, 0, randomText()};
        ASSERT_TRUE(storeText(k, uint8_t(n), int16_t(i), e.text));
        break;
    }
    if (pick(8) == 0) {  // a statement boundary with a temporary in use
      uint8_t t = 0;
      ASSERT_TRUE(allocateTemporary(k, t));
      ASSERT_TRUE(storeText(k, t, -1, randomText()));
      freeTemporaries(k);
    }
  }

  void expectModel() {
    for (const auto& [key, e] : model) {
      const auto [n, i] = key;
      SCOPED_TRACE("variable " + std::to_string(n) + " index " + std::to_string(i));
      if (e.kind == 0) {
        EXPECT_EQ(integerOf(uint8_t(n), int16_t(i)), e.integer);
      } else if (e.kind == 1) {
        EXPECT_EQ(realOf(uint8_t(n), int16_t(i)), e.real);
      } else {
        EXPECT_EQ(textOf(uint8_t(n), int16_t(i)), e.text);
      }
    }
  }
};

TEST_F(VariableModel, EveryOperationKeepsTheHeapSoundAndTheValuesRight) {
  for (bool stress : {false, true}) {
    SCOPED_TRACE(stress ? "stress" : "plain");
    wipeVariables(k);
    model.clear();
    bounds.clear();
    k.vars.stressCompaction = stress;
    for (int s = 0; s < 3000; ++s) {
      ASSERT_NO_FATAL_FAILURE(step()) << "step " << s << ", error " << k.errorCode;
      const std::string problem = checkVariableArea(k);
      ASSERT_EQ(problem, "") << "after step " << s;
      if (s % 100 == 99) {
        ASSERT_NO_FATAL_FAILURE(expectModel());
      }
    }
    expectModel();
    EXPECT_GT(k.vars.compactions, 0u);
  }
}

}  // namespace
}  // namespace qv::test
