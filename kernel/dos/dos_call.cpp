#include "kernel/core/dos_call.h"

#include "kernel/dos/dos_services.h"
#include "kernel/dos/interrupt_calls.h"
#include "kernel/kernel.h"
#include "kernel/platform/dos_fs.h"
#include "kernel/platform/machine.h"

namespace qv {

namespace {

// Where a file name goes for DOS: the slack bytes at the end of the program
// area, which a load never fills (it reads at most programAreaSize + 1 bytes).
constexpr uint32_t kNameBufferOffset = 300;
constexpr size_t kNameBufferSize = 311;

uint32_t nameBuffer(const Kernel& k) {
  return Memory::linear(k.programSegment, 0) + k.config.programAreaSize + kNameBufferOffset;
}

void pointDsDx(Registers& r, uint32_t linear) {
  r.ds = static_cast<uint16_t>(linear >> 4);
  r.dx = static_cast<uint16_t>(linear & 0x0F);
}

// INT 0x21 with the registers prepared; the DOS error code, or 0.
uint16_t dosError(Kernel& k, Registers& r) {
  callDos(k, r);
  return r.carry() ? r.ax : 0;
}

}  // namespace

uint16_t dosOpenRead(Kernel& k, const std::string& name, uint16_t& handle) {
  if (k.dos.files) return k.dos.files->openRead(name, handle);
  if (!k.machine || name.size() >= kNameBufferSize) return dos::kFileNotFound;
  const uint32_t buffer = nameBuffer(k);
  k.mem.copyIn(buffer, name.data(), name.size());
  k.mem.write8(static_cast<uint32_t>(buffer + name.size()), 0);
  Registers r;
  r.ax = 0x3D00;  // open, read access
  pointDsDx(r, buffer);
  const uint16_t error = dosError(k, r);
  if (error == 0) handle = r.ax;
  return error;
}

uint16_t dosSeek(Kernel& k, uint16_t handle, uint32_t offset) {
  if (k.dos.files) return k.dos.files->seek(handle, offset);
  Registers r;
  r.ax = 0x4200;  // from the start of the file
  r.bx = handle;
  r.cx = static_cast<uint16_t>(offset >> 16);
  r.dx = static_cast<uint16_t>(offset & 0xFFFF);
  return dosError(k, r);
}

uint16_t dosRead(Kernel& k, uint16_t handle, uint32_t buffer, uint16_t count, uint16_t& got) {
  got = 0;
  if (k.dos.files) return k.dos.files->read(handle, buffer, count, got);
  Registers r;
  r.ax = 0x3F00;
  r.bx = handle;
  r.cx = count;
  pointDsDx(r, buffer);
  const uint16_t error = dosError(k, r);
  if (error == 0) got = r.ax;
  return error;
}

void dosClose(Kernel& k, uint16_t handle) {
  if (k.dos.files) return k.dos.files->close(handle);
  Registers r;
  r.ax = 0x3E00;
  r.bx = handle;
  callDos(k, r);
}

void closeAllFiles(Kernel& k) {
  closeOpenFiles(k);
  if (k.dos.closeAll) k.dos.closeAll(k);
}

// Text for DOS standard output (function 0x40 on handle 1).
void dosWrite(Kernel& k, const std::string& text) {
  k.dos.output += text;
  writeStandardOutput(k, text);
}

void writeStandardOutput(Kernel& k, std::string_view text) {
  if (!k.machine || text.empty()) return;
  const uint32_t buffer = nameBuffer(k);
  for (size_t at = 0; at < text.size(); at += kNameBufferSize) {
    const size_t n = std::min(kNameBufferSize, text.size() - at);
    k.mem.copyIn(buffer, text.data() + at, n);
    Registers r;
    r.ax = 0x4000;
    r.bx = 1;
    r.cx = static_cast<uint16_t>(n);
    pointDsDx(r, buffer);
    callDos(k, r);
  }
}

}  // namespace qv
