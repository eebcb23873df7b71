// DOS processes written in C++: each runs in a context of its own. EXEC
// waits in the starter's context until the process terminates or stays
// resident; the resident process's context stays parked inside its
// terminate-and-stay-resident call and continues there when some context
// switches to it (a pop-up).
#include <algorithm>

#include "kernel/platform/dos.h"
#include "kernel/platform/dos_process.h"
#include "kernel/platform/machine.h"

namespace qv {

// PSP layout: 0x00 INT 20h, 0x02 first segment past the process's memory,
// 0x0A/0x0E/0x12 the vectors 0x22/0x23/0x24 at the start, 0x16 the parent's
// PSP, 0x2C the environment, 0x80 the command tail (length, text, CR).
void Dos::buildPsp(uint16_t psp, uint16_t parent, uint16_t top, std::string_view tail) {
  Memory& mem = m_.memory();
  mem.fill(Memory::linear(psp, 0), 0, 256);
  mem.write8(psp, 0x00, 0xCD);
  mem.write8(psp, 0x01, 0x20);
  mem.write16(psp, 0x02, top);
  for (int i = 0; i < 3; ++i) {
    FarPtr v = m_.vector(static_cast<uint8_t>(0x22 + i));
    mem.write16(psp, static_cast<uint16_t>(0x0A + 4 * i), v.offset);
    mem.write16(psp, static_cast<uint16_t>(0x0C + 4 * i), v.segment);
  }
  mem.write16(psp, 0x16, parent);
  mem.write16(psp, 0x2C, 0);
  size_t n = std::min<size_t>(tail.size(), 126);
  mem.write8(psp, 0x80, static_cast<uint8_t>(n));
  mem.copyIn(Memory::linear(psp, 0x81), tail.data(), n);
  mem.write8(psp, static_cast<uint16_t>(0x81 + n), 0x0D);
}

Dos::Process* Dos::processOf(uint16_t psp) {
  for (auto& p : processes_) {
    if (p->psp == psp && !p->ended) return p.get();
  }
  return nullptr;
}

ExecResult Dos::exec(const ProcessMain& main, std::string_view tail, bool primary) {
  // As DOS does for a program without a size limit: the largest free block.
  uint16_t largest = largestFree();
  uint16_t ignored = 0;
  uint16_t psp = largest >= 0x10 ? allocate(largest, 0, ignored) : 0;
  if (psp == 0) return ExecResult{0, false, kNoMemory};
  auto owned = std::make_unique<Process>();
  Process& p = *owned;
  processes_.push_back(std::move(owned));
  p.psp = psp;
  p.parentPsp = psp_;
  p.parentDta = dta_;
  p.primary = primary;
  p.parentContext = m_.currentContext();
  p.waitingParent = true;
  buildPsp(psp, psp_, static_cast<uint16_t>(psp + largest), tail);
  std::string tailCopy(tail);
  p.context = m_.spawn("process", [this, &p, main, tailCopy] {
    int code = main(m_, tailCopy);
    // Returning from the entry ends the process as function 0x4C would.
    psp_ = p.psp;
    terminate(static_cast<uint8_t>(code));
  });
  psp_ = psp;
  dta_ = FarPtr{psp, 0x80};
  m_.switchTo(p.context);
  return p.result;
}

// Ends process `p`: its vectors 0x22-0x24 come back from its PSP, its memory
// is freed (unless it stays resident), and its starter's PSP and DTA are
// current again.
void Dos::processEnd(Process& p, uint8_t code, bool resident) {
  Memory& mem = m_.memory();
  for (int i = 0; i < 3; ++i) {
    FarPtr v{mem.read16(p.psp, static_cast<uint16_t>(0x0C + 4 * i)),
             mem.read16(p.psp, static_cast<uint16_t>(0x0A + 4 * i))};
    m_.setVector(static_cast<uint8_t>(0x22 + i), v);
  }
  if (!resident) {
    if (fs_ != nullptr) closeProcessFiles(*fileState_, *fs_, p.psp);
    releaseOwnedBy(p.psp);
    p.ended = true;
  }
  p.resident = resident;
  psp_ = p.parentPsp;
  dta_ = p.parentDta;
  lastExit_ = code;
  lastExitType_ = resident ? 3 : 0;
}

void Dos::terminate(uint8_t code, uint8_t type) {
  Process* p = processOf(psp_);
  if (p == nullptr) m_.halt(code);  // the command interpreter itself has nowhere to go
  bool wasResident = p->resident;
  processEnd(*p, code, false);
  lastExitType_ = type;
  if (p->primary) m_.halt(code);
  if (p->waitingParent) {
    p->waitingParent = false;
    p->result = ExecResult{code, false};
  } else if (wasResident) {
    // A resident program ended from a pop-up: DOS continues its starter,
    // which cannot resume what it was doing, so it starts over at its prompt.
    m_.contexts().requestRestart(p->parentContext);
  }
  m_.contexts().setSuccessor(p->parentContext);
  throw ContextUnwind{};
}

void Dos::stayResident(uint16_t paragraphs, uint8_t code) {
  Process* p = processOf(psp_);
  if (p == nullptr) return;
  uint16_t largest = 0;
  resize(p->psp, std::max<uint16_t>(paragraphs, 0x06), largest);
  processEnd(*p, code, true);
  if (!p->waitingParent) return;
  p->waitingParent = false;
  p->result = ExecResult{code, true};
  m_.switchTo(p->parentContext);
}

}  // namespace qv
