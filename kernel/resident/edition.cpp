#include "kernel/resident/edition.h"

#include "kernel/resident/config_block.h"

#ifndef QV_SMALL_EDITION
#error "the edition unit is built once per kernel executable, with QV_SMALL_EDITION set"
#endif

namespace qv {

namespace {

constexpr uint8_t kEditionLetter = QV_SMALL_EDITION ? kSignatureSmall : kSignatureFull;

// The block the linker patches in a copy of this file. It is read through a
// volatile lvalue so that no compiler folds the plain kernel's values into the code.
__attribute__((used, section(".qvconfig"))) volatile uint8_t configBlock[kConfigBlockSize] = {
    kSignatureFirst,
    kEditionLetter,
    kSignatureVersion,
    0,  // autoRun
    0,  // loadFromExe
    0,  // lockedProgram
    kDefaultProgramAreaSize & 0xFF,
    kDefaultProgramAreaSize >> 8,  // programAreaSize
    0,
    0,
    0,
    0,  // programOffset
    'r',
    ' ',
    ' ',
    ' ',
    ' ',
    ' ',  // commandBuffer
};

uint8_t blockByte(size_t at) {
  return configBlock[at];
}

}  // namespace

Edition builtEdition() {
  return QV_SMALL_EDITION ? Edition::Small : Edition::Full;
}

KernelConfig builtConfig() {
  KernelConfig c;
  c.autoRun = blockByte(kConfigAutoRun);
  c.loadFromExe = blockByte(kConfigLoadFromExe);
  c.lockedProgram = blockByte(kConfigLockedProgram);
  c.programAreaSize = static_cast<uint16_t>(blockByte(kConfigProgramAreaSize) |
                                            blockByte(kConfigProgramAreaSize + 1) << 8);
  c.programOffset = 0;
  for (int i = 3; i >= 0; --i)
    c.programOffset = c.programOffset << 8 | blockByte(kConfigProgramOffset + i);
  static_assert(kConfigCommandBufferSize == kCommandBufferSize);
  for (size_t i = 0; i < kConfigCommandBufferSize; ++i)
    c.commandBuffer[i] = static_cast<char>(blockByte(kConfigCommandBuffer + i));
  c.commandBuffer.back() = '\0';  // a patched buffer is always terminated
  return c;
}

}  // namespace qv
