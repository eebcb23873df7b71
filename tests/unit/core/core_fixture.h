// A kernel over a plain memory, programs in the assembler's text form, and
// readers for the values the programs leave in their variables.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/core/variables.h"
#include "kernel/kernel.h"
#include "kernel/platform/dos_fs.h"
#include "tools/lib/assembler.h"

namespace qv::test {

// The program file bytes of `source`; fails the test on assembler errors.
inline std::vector<uint8_t> programFile(std::string_view source) {
  AsmOutput out = assemble(source, "test");
  for (const auto& e : out.errors) ADD_FAILURE() << e.text();
  return out.program;
}

// Host files behind the loader's DOS calls, read from memory; names in
// upper case.
class FakeDos : public DosFiles {
 public:
  std::map<std::string, std::vector<uint8_t>> files;
  uint16_t failSeek = 0;  // DOS error to report from seek, 0 for none
  uint16_t failRead = 0;
  std::vector<std::string> opened;
  int openCount = 0;

  explicit FakeDos(Memory& memory) : mem_(memory) {}

  uint16_t openRead(const std::string& name, uint16_t& handle) override {
    opened.push_back(name);
    std::string upper = name;  // DOS names are case-insensitive
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto it = files.find(upper);
    if (it == files.end()) return dos::kFileNotFound;
    current_ = &it->second;
    position_ = 0;
    handle = 5;
    ++openCount;
    return 0;
  }
  uint16_t seek(uint16_t, uint32_t offset) override {
    if (failSeek) return failSeek;
    position_ = offset;
    return 0;
  }
  uint16_t read(uint16_t, uint32_t buffer, uint16_t count, uint16_t& got) override {
    if (failRead) return failRead;
    const size_t left = position_ < current_->size() ? current_->size() - position_ : 0;
    got = static_cast<uint16_t>(std::min<size_t>(count, left));
    mem_.copyIn(buffer, current_->data() + position_, got);
    position_ += got;
    return 0;
  }
  void close(uint16_t) override { --openCount; }

 private:
  Memory& mem_;
  const std::vector<uint8_t>* current_ = nullptr;
  size_t position_ = 0;
};

class KernelFixture : public ::testing::Test {
 protected:
  explicit KernelFixture(Edition edition = Edition::Full)
      : kernel(std::make_unique<Kernel>(mem, edition)), k(*kernel) {}

  Memory mem;
  std::unique_ptr<Kernel> kernel;
  Kernel& k;

  // Assembles and runs `source` as the prompt command "r" would.
  void run(std::string_view source) {
    const std::vector<uint8_t> file = programFile(source);
    ASSERT_GE(file.size(), 6u);
    runBody(k, std::span<const uint8_t>(file).subspan(6), file[5]);
  }

  VariableValue value(uint8_t number, int16_t index = -1) {
    VariableValue v;
    EXPECT_TRUE(readValue(k, number, index, v));
    return v;
  }
  int16_t integerOf(uint8_t number, int16_t index = -1) {
    const VariableValue v = value(number, index);
    EXPECT_TRUE(v.isInteger()) << "variable " << int{number} << " holds no integer";
    if (!v.isInteger()) return 0;
    const uint8_t* d = dataAt(k, v.address);
    return static_cast<int16_t>(d[0] | (d[1] << 8));
  }
  double realOf(uint8_t number, int16_t index = -1) {
    const VariableValue v = value(number, index);
    EXPECT_TRUE(v.isReal()) << "variable " << int{number} << " holds no real";
    double r = 0;
    if (v.isReal()) std::memcpy(&r, dataAt(k, v.address), 8);
    return r;
  }
  std::string textOf(uint8_t number, int16_t index = -1) {
    const VariableValue v = value(number, index);
    EXPECT_TRUE(v.isString()) << "variable " << int{number} << " holds no string";
    return v.length ? textAt(k, v.address, v.length) : std::string();
  }
};

// The core fixture: a kernel of the full edition unless a suite runs it for
// both (BothEditions).
using CoreTest = KernelFixture;

// A fixture run once per edition, for the suites whose results depend on it
// (the opcodes the small edition lacks, its random generator and FMT()): TEST_P
// on it, instantiated by QV_BOTH_EDITIONS. Every other suite runs the full
// edition alone.
template <class Fixture>
class BothEditions : public Fixture, public ::testing::WithParamInterface<Edition> {
 protected:
  BothEditions() : Fixture(GetParam()) {}
};

inline std::string editionName(const ::testing::TestParamInfo<Edition>& info) {
  return info.param == Edition::Full ? "Full" : "Small";
}

#define QV_BOTH_EDITIONS(Suite)                                                               \
  INSTANTIATE_TEST_SUITE_P(Editions, Suite, ::testing::Values(Edition::Full, Edition::Small), \
                           editionName)

}  // namespace qv::test
