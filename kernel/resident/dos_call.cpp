/*
 * Passes file calls on to k.dos.files and hands back its status codes, while written text is
 * collected in a string of the kernel state.
 */
#include "kernel/resident/dos_call.h"

#include "kernel/core/kernel.h"

namespace qv {

uint16_t dosOpenRead(Kernel& k, const std::string& name, uint16_t& handle) {
  if (!k.dos.files) return kDosFileNotFound;
  return k.dos.files->openRead(name, handle);
}

// Needs k.dos.files to be set, as it is after a successful dosOpenRead.
uint16_t dosSeek(Kernel& k, uint16_t handle, uint32_t offset) {
  return k.dos.files->seek(handle, offset);
}

uint16_t dosRead(Kernel& k, uint16_t handle, uint32_t buffer, uint16_t count, uint16_t& got) {
  got = 0;
  return k.dos.files->read(handle, buffer, count, got);
}

void dosClose(Kernel& k, uint16_t handle) {
  k.dos.files->close(handle);
}

void closeAllFiles(Kernel& k) {
  if (k.dos.closeAll) k.dos.closeAll(k);
}

void dosWrite(Kernel& k, const std::string& text) {
  k.dos.output += text;
}

}  // namespace qv
