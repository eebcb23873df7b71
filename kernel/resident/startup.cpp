/*
 * Brings the kernel up from a DOS command line, claims its memory and hands over to the run loop.
 * kernelMain drives the rest in a fixed order: it shrinks the DOS block, writes the data segment
 * records, then obtains the variable, program and screen areas before the full reset and going
 * resident. The heap break, heap limit and PSP live as words in the kernel's data segment, so
 * dataSegment and these records must be set before growDataSegment, residentSize or
 * examineCommandTail can work. A failed memory request ends in refuse, which gives expanded memory
 * back first.
 */
#include "kernel/resident/startup.h"

#include <cstring>

#include "kernel/core/interpreter.h"
#include "kernel/dos/expanded_memory.h"
#include "kernel/dos/interrupt_calls.h"
#include "kernel/platform/bios_data.h"
#include "kernel/platform/dos.h"
#include "kernel/platform/machine.h"
#include "kernel/resident/residency.h"
#include "kernel/resident/residency_internal.h"
#include "kernel/resident/run_loop.h"
#include "kernel/screen/text_output.h"
#include "kernel/screen/windows.h"

namespace qv {

namespace {

constexpr std::string_view kProductLine = "Quorvale Run-Time Kernel Version 3.01";
constexpr size_t kNoticeWidth = 60;

// "Resident BASIC run-time system. Press keypad 5 to pop it up." with the
// key's name, padded (or, for a long name, shortened) to the notice's width.
std::string noticeLine(std::string_view hotKeyName) {
  const std::string name(hotKeyName.empty() ? "keypad 5" : hotKeyName);
  std::string s = "Resident BASIC run-time system. Press " + name + " to pop it up.";
  // The long text takes 52 characters besides the name, so a name of up to 8 fits. The short one
  // takes 20, leaving 40 for the name; the resize below cuts whatever goes beyond.
  if (s.size() > kNoticeWidth) s = "Press " + name + " to pop it up.";
  s.resize(kNoticeWidth, ' ');
  return s;
}

// Cuts a longer text as well as padding a shorter one, so the box edges stay aligned.
std::string padded(std::string_view text, size_t width) {
  std::string s(text);
  s.resize(width, ' ');
  return s;
}

uint16_t dataWord(const Kernel& k, uint16_t offset) {
  return k.mem.read16(k.dataSegment, offset);
}
void setDataWord(Kernel& k, uint16_t offset, uint16_t v) {
  k.mem.write16(k.dataSegment, offset, v);
}

uint16_t psp(const Kernel& k) {
  return dataWord(k, dseg::kPsp);
}

// Start-up refused after the areas were requested: nothing stays behind.
[[noreturn]] void refuse(Kernel& k, std::string_view message) {
  printDollar(k, message);
  releaseExpandedMemory(k);
  terminateKernel(k, 1);
}

}  // namespace

std::string bannerText(std::string_view hotKeyName) {
  // The notice line measures 1 + 1 + 60 + 1 + 1 = 64 columns plus 2 for the shadow, matching the
  // bottom line's 3 + 1 + 61 + 1 = 66. A change to one width has to be carried through the other
  // lines.
  const std::string h62(62, '\xC4');
  std::string s = "\n";
  s += "\t\xDA" + h62 + "\xBF\r\n";
  s += "\t\xB3 " + padded(kProductLine, 61) + "\xC3\xC4\xBF\r\n";
  s += "\t\xB3 " + noticeLine(hotKeyName) + " \xB3 \xB3\r\n";
  s += "\t\xC0\xC4\xC4\xC2" + std::string(59, '\xC4') + "\xD9 \xB3\r\n";
  s += "\t   \xC0" + std::string(61, '\xC4') + "\xD9\r\n";
  s += "\r\n";
  return s;
}

void useConsoleScreen(Kernel& k) {
  WindowRecord& w = k.screen.active;
  // Sets only origin, size and border; kernelMain calls computeGeometry afterwards.
  w.left = w.top = 0;
  w.width = kTextColumns;
  w.height = kTextRows;
  w.border = 0;
  k.screen.stream.on = 1;
}

uint16_t growDataSegment(Kernel& k, uint16_t n) {
  const uint16_t oldBreak = dataWord(k, dseg::kHeapBreak);
  // Summed in 32 bits so that passing the segment's end is seen instead of wrapping: 0xF000 +
  // 0x2000 gives 0x11000 and is refused.
  const uint32_t newBreak = uint32_t{oldBreak} + n;
  if (newBreak > 0xFFFF) return 0;
  if (newBreak > dataWord(k, dseg::kHeapLimit)) {
    // Rounded up: a new break of 0x2345 needs 0x235 paragraphs, and the limit becomes 0x234F, the
    // last offset they cover.
    const uint32_t covered = (newBreak + 15) / 16;  // paragraphs of the data segment
    Registers r;
    r.ax = 0x4A00;
    r.es = psp(k);
    // The DOS block begins at the PSP, so the paragraphs between it and the data segment count
    // too.
    r.bx = static_cast<uint16_t>(k.dataSegment - psp(k) + covered);
    callDos(k, r);
    // Neither record has changed yet, so a refusal by DOS leaves the heap as it was.
    if (r.carry()) return 0;
    setDataWord(k, dseg::kHeapLimit, static_cast<uint16_t>(covered * 16 - 1));
  }
  setDataWord(k, dseg::kHeapBreak, static_cast<uint16_t>(newBreak));
  return oldBreak;
}

void examineCommandTail(Kernel& k) {
  const uint16_t p = psp(k);
  const uint8_t length = k.mem.read8(p, 0x80);
  std::string tail(length, '\0');
  k.mem.copyOut(Memory::linear(p, 0x81), tail.data(), length);
  // For the tail " PROG /X" the name runs from index 1 up to the blank at 5, giving the command "r
  // PROG". With no blank, or nothing after it, the command stays unchanged.
  const size_t blank = tail.find(' ');
  if (blank == std::string::npos || blank + 1 >= tail.size()) return;
  const size_t start = blank + 1;
  const size_t end = tail.find_first_of(" /", start);
  const std::string name = tail.substr(start, end == std::string::npos ? end : end - start);
  k.config.setCommand("r   " + name);
  k.config.autoRun = 1;
}

bool kernelInstalled(Kernel& k) {
  for (uint8_t v : {uint8_t{0xC9}, uint8_t{0xF7}}) {
    const FarPtr handler = getVector(k, v);
    char before[4];
    // The cast keeps the subtraction inside the handler's segment when its offset is below 4.
    k.mem.copyOut(Memory::linear(handler.segment, static_cast<uint16_t>(handler.offset - 4)),
                  before, 4);
    if (std::memcmp(before, kInstallSignature, 4) == 0) return true;
  }
  return false;
}

uint16_t screenSaveSize(Kernel& k) {
  const uint8_t selector = k.screen.screenSaveSelector;
  if (selector == 0) return 4096;
  if (selector == 1) return 16384;
  // Any other selector leaves the choice to the equipment word; bits 4 and 5 both set mean a
  // monochrome display.
  const uint16_t equipment = k.mem.read16(bda::kSegment, bda::kEquipment);
  return (equipment & 0x30) == 0x30 ? 4096 : 16384;
}

uint16_t residentSize(const Kernel& k) {
  // The limit is a last offset, hence the + 1: 0x234F gives 0x235, the count growDataSegment asked
  // DOS for.
  return static_cast<uint16_t>(k.dataSegment - psp(k) + dataWord(k, dseg::kHeapLimit) / 16 + 1);
}

void terminateKernel(Kernel& k, uint8_t code) {
  Registers r;
  r.ax = static_cast<uint16_t>(0x4C00 | code);
  callDos(k, r);
  k.machine->dos().terminate(code);  // not reached: DOS ended the process
}

int kernelMain(Machine& m, std::string_view tail, Edition edition, const KernelConfig& config) {
  return kernelMain(m, tail, edition, config, {});
}

int kernelMain(Machine& m, std::string_view tail, Edition edition, const KernelConfig& config,
               const std::function<void(const std::shared_ptr<Kernel>&)>& created) {
  // The handlers keep the kernel alive as long as the machine may call them.
  auto owner = std::make_shared<Kernel>(m.memory(), edition);
  // Runs before the machine and configuration are set, so the callback receives a kernel that has
  // neither yet.
  if (created) created(owner);
  Kernel& k = *owner;
  k.machine = &m;
  k.config = config;
  k.config.commandTail = std::string(tail);
  k.resident.self = owner;
  // Error reports go to the kernel screen.
  k.trap.console = [](Kernel& k, std::string_view text) { putText(k, text); };

  // 1. DOS version.
  Registers r;
  r.ax = 0x3000;
  callDos(k, r);
  // DOS 1 lacks function 0x4C, so this exit uses interrupt 0x20 instead of terminateKernel.
  if (r.al() < 2) {
    Registers t;
    m.interrupt(0x20, t);
    return 0;
  }
  const uint16_t version = r.ax;

  // 2. Own stack and data segment: the DOS block shrinks to the data segment
  // up to the heap start, and the records are written.
  r.ax = 0x6200;
  callDos(k, r);
  const uint16_t ownPsp = r.bx;
  k.resident.codeSegment = static_cast<uint16_t>(ownPsp + kCodeParagraphs);
  k.dataSegment = static_cast<uint16_t>(ownPsp + kDataParagraphs);
  // Must come before the setDataWord calls below, whose records it would wipe.
  k.mem.fill(Memory::linear(k.dataSegment, 0), 0, dseg::kStackTop);
  Registers shrink;
  shrink.ax = 0x4A00;
  shrink.es = ownPsp;
  shrink.bx = static_cast<uint16_t>(kDataParagraphs + dseg::kStackTop / 16);
  callDos(k, shrink);
  // The heap starts empty with the break one past the limit, so the first growDataSegment call has
  // to ask DOS for memory.
  setDataWord(k, dseg::kHeapLimit, dseg::kStackTop - 1);
  setDataWord(k, dseg::kHeapBreak, dseg::kStackTop);
  setDataWord(k, dseg::kPsp, ownPsp);
  setDataWord(k, dseg::kDosVersion, version);
  k.resident.kernelPsp = ownPsp;

  // 3. Banner (none in a console run); 4. installation test.
  if (!k.config.consoleRun) printDollar(k, bannerText(m.host().hotKeyName()));
  // Tested before any expanded memory is requested, so terminateKernel alone is enough here,
  // without refuse.
  if (kernelInstalled(k)) {
    printDollar(k, kAlreadyInstalled);
    terminateKernel(k, 1);
  }

  // 5. Screen save size; 6. variable area.
  k.screen.saveSize = screenSaveSize(k);
  const uint16_t area = growDataSegment(k, static_cast<uint16_t>(k.vars.areaSize + 2));
  if (area == 0) refuse(k, kInsufficientMemory);
  k.vars.areaBase = area;

  // 7-9. Expanded memory, program area, screen area.
  if (!m.options().ems) k.resident.noExpandedMemory = 1;
  detectExpandedMemory(k);
  ResidentState& rs = k.resident;
  FarPtr at;
  if (!allocateArea(k, uint32_t{k.config.programAreaSize} + kProgramAreaSlack, rs.programHandle,
                    rs.programPages, at))
    refuse(k, kInsufficientMemory);
  // The next request overwrites `at`, so the segment has to be taken now.
  k.programSegment = at.segment;
  if (!allocateArea(k, uint32_t{kScreenBytes} + k.screen.saveSize + k.screen.windowMemorySize,
                    rs.screenHandle, rs.screenPages, at))
    refuse(k, kInsufficientMemory);
  k.screen.areaSegment = at.segment;
  mapProgramArea(k);

  // 10. Expanded memory line.
  if (expandedPages(k) != 0 && !k.config.consoleRun)
    printDollar(k, std::to_string(expandedPages(k) * 16) + "K of Expanded Memory Allocated\r\n");

  // 11. Prompt data, default window geometry, full reset.
  k.screen.editor.lastCommand.clear();
  if (k.config.consoleRun) useConsoleScreen(k);
  computeGeometry(k);
  fullReset(k);

  // 12. Command tail; 13. residency; 14. the run loop at the first pop-up.
  if (!k.config.loadFromExe) examineCommandTail(k);
  installKernel(k);
  resident::runLoop(k);
}

}  // namespace qv
