// The directory, file and disk statements: CHDIR, MKDIR, RMDIR, DELETE,
// SETATTR, FINDFIRST, DRIVE and VERIFY. DOS failures only set the error word.
#include "kernel/core/dispatch.h"
#include "kernel/core/number_text.h"
#include "kernel/core/value_stack.h"
#include "kernel/dos/dos_services.h"

namespace qv {

void opChdir(Kernel& k) {
  if (popText(k)) changeDirectory(k);
}

void opMkdir(Kernel& k) {
  if (popText(k)) makeDirectory(k);
}

void opRmdir(Kernel& k) {
  if (popText(k)) removeDirectory(k);
}

void opDelete(Kernel& k) {
  if (popText(k)) deleteFile(k);
}

void opSetAttr(Kernel& k) {
  uint16_t attribute = 0;
  if (popCount(k, attribute) && popText(k)) setAttributes(k, attribute);
}

void opFindFirst(Kernel& k) {
  uint16_t attribute = 0;
  if (popCount(k, attribute) && popText(k)) findFirst(k, attribute);
}

void opDrive(Kernel& k) {
  uint8_t drive = 0;
  if (popDrive(k, drive)) selectDrive(k, drive);
}

void opVerify(Kernel& k) {
  bool on = false;
  if (popTruth(k, on)) setVerify(k, on);
}

}  // namespace qv
