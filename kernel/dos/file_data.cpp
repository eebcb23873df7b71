// The statements that work on the program's open files and on whole files:
// CLOSE, CLOSE ALL, COPY, RENAME, readBlock and writeBlock. DOS failures go to
// the DOS error word; only bad operands and lack of memory raise errors.
#include <string>

#include "kernel/core/dispatch.h"
#include "kernel/core/errors.h"
#include "kernel/core/value_stack.h"
#include "kernel/core/variable_statements.h"
#include "kernel/core/variables.h"
#include "kernel/dos/dos_services.h"

namespace qv {

namespace {}  // namespace

void opClose(Kernel& k) {
  uint16_t handle = 0;
  if (popCount(k, handle)) removeOpenFile(k, handle);
}

void opCloseAll(Kernel& k) {
  closeOpenFiles(k);
}

void opCopy(Kernel& k) {
  if (popTwoNames(k)) copyFile(k);
}

void opRename(Kernel& k) {
  if (popTwoNames(k)) renameFile(k);
}

// reference, handle, position, count: the destination receives the bytes read
// (fewer at the end of the file), or stays empty after a DOS error.
void opReadBlock(Kernel& k) {
  uint16_t count = 0;
  int32_t position = 0;
  int16_t handle = 0;
  if (!popCount(k, count) || !popLong(k, position) || !popInteger(k, handle)) return;
  if (!popValue(k, false)) return;
  if (k.stack.sourceVariable == kNoReference) {
    fail(k, err::kInternalMemoryCorrupt);
    return;
  }
  const auto destination = static_cast<uint8_t>(k.stack.sourceVariable);
  const int16_t index = k.stack.sourceIndex;
  if (!storeText(k, destination, index, {})) return;

  uint8_t temporary = 0;
  if (!allocateTemporary(k, temporary)) return;
  if (!storeText(k, temporary, -1, std::string(count, '\0'))) return;
  VariableValue buffer;
  if (!readVariable(k, temporary, buffer)) return;
  uint16_t got = count;
  if (!readAt(k, static_cast<uint16_t>(handle), position, buffer.address, got)) return;
  if (got < count && !resizeString(k, temporary, -1, got)) return;
  if (pushReference(k, destination, index) && pushVariable(k, temporary)) assign(k);
}

// text, handle, position: the text's bytes written there; an empty text cuts
// the file at the position.
void opWriteBlock(Kernel& k) {
  int32_t position = 0;
  int16_t handle = 0;
  if (!popLong(k, position) || !popInteger(k, handle) || !popString(k)) return;
  writeAt(k, static_cast<uint16_t>(handle), position, k.opA.stringAddress, k.opA.stringLength);
}

}  // namespace qv
