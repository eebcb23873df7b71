// A kernel on the virtual PC with drive C: over a temporary host directory,
// programs in the assembler's text form, and readers for host files and for
// the values the programs leave in their variables.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "host/drives/host_drives.h"
#include "kernel/core/interpreter.h"
#include "kernel/core/variables.h"
#include "kernel/dos/dos_services.h"
#include "kernel/kernel.h"
#include "kernel/platform/dos.h"
#include "kernel/platform/machine.h"
#include "tests/unit/core/core_fixture.h"
#include "tests/unit/temporary_drive.h"

namespace qv::test {

class ServicesTest : public ::testing::Test {
 protected:
  ServicesTest() : kernel(std::make_unique<Kernel>(machine.memory())), k(*kernel) {}

  void SetUp() override {
    base = temporary.path();
    drive = base + "/c";
    std::filesystem::create_directory(drive);
    std::string error;
    ASSERT_TRUE(drives.map('C', drive, &error)) << error;
    machine.dos().setFileSystem(&drives);
    machine.dos().setDta(kDta);
    k.machine = &machine;
    // The kernel's critical-error handler: the error becomes 100 + code.
    machine.setVector(0x24, machine.addHandler([this](Machine&, Registers& r) {
      k.resident.criticalErrorCode = static_cast<uint16_t>(100 + (r.di & 0xFF));
      r.setAl(0);
    }));
  }

  // Runs `source` as the prompt command "r" would; fails on a run-time error
  // unless `error` names the one expected.
  void run(std::string_view source, uint16_t error = 0) { runFile(programFile(source), error); }
  void runFile(const std::vector<uint8_t>& file, uint16_t error = 0) {
    ASSERT_GE(file.size(), 6u);
    runBody(k, std::span<const uint8_t>(file).subspan(6), file[5]);
    EXPECT_EQ(k.errorCode, error);
  }

  std::string host(const std::string& name) const { return drive + "/" + name; }
  void writeHost(const std::string& name, const std::string& bytes) const {
    std::ofstream(host(name), std::ios::binary) << bytes;
  }
  std::string readHost(const std::string& name) const {
    std::ifstream in(host(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool existsHost(const std::string& name) const { return std::filesystem::exists(host(name)); }

  VariableValue value(uint8_t number, int16_t index = -1) {
    VariableValue v;
    EXPECT_TRUE(readValue(k, number, index, v));
    return v;
  }
  // A number variable as a double (integer or real), NaN for a string.
  double number(uint8_t n, int16_t index = -1) {
    const VariableValue v = value(n, index);
    if (v.isInteger()) return static_cast<int16_t>(k.mem.read16(k.dataSegment, v.address));
    if (v.isReal()) {
      double r = 0;
      std::memcpy(&r, dataAt(k, v.address), 8);
      return r;
    }
    ADD_FAILURE() << "variable " << int{n} << " holds a string";
    return 0.0 / 0.0;
  }
  bool isReal(uint8_t n) { return value(n).isReal(); }
  std::string text(uint8_t n, int16_t index = -1) {
    const VariableValue v = value(n, index);
    EXPECT_TRUE(v.isString()) << "variable " << int{n} << " holds a number";
    return v.isString() && v.length ? textAt(k, v.address, v.length) : std::string();
  }

  static constexpr FarPtr kDta{0x9000, 0x0080};
  Machine machine;
  HostDrives drives;
  std::unique_ptr<Kernel> kernel;
  Kernel& k;
  TemporaryDrive temporary{"qv-services"};
  std::string base, drive;
};

}  // namespace qv::test
