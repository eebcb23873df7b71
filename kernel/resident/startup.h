// The kernel process: start-up from the DOS command line up to going
// resident, the data segment records, the memory areas and the banner.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/core/config.h"
#include "kernel/core/data_segment.h"
#include "kernel/kernel.h"

namespace qv {

class Machine;

// The process entry: DOS version test, banner, installation test, memory
// areas, full reset, command tail, installKernel; then the run loop at the
// first pop-up. Returns only by terminating (the exit code).
int kernelMain(Machine& m, std::string_view tail, Edition edition, const KernelConfig& config);
// The same, handing the kernel object to `created` first (tests look inside).
int kernelMain(Machine& m, std::string_view tail, Edition edition, const KernelConfig& config,
               const std::function<void(const std::shared_ptr<Kernel>&)>& created);

// Paragraphs from the PSP to the code and data segments of the kernel.
inline constexpr uint16_t kCodeParagraphs = 0x10;
inline constexpr uint16_t kDataParagraphs = 0x20;

inline constexpr std::string_view kAlreadyInstalled =
    "Quorvale already installed, press hot key to activate\r\n";
inline constexpr std::string_view kInsufficientMemory = "Insufficient Memory to Load Quorvale\r\n";

// The start-up banner, byte for byte (code page 437); its notice names the
// hot key (keypad 5 when `hotKeyName` is empty).
std::string bannerText(std::string_view hotKeyName = {});

// A console run's screen: the default window is the whole screen without a
// border, and what the windows show also goes to standard output.
void useConsoleScreen(Kernel& k);

// Extends the data segment heap by n bytes: the old break, or 0 on failure.
uint16_t growDataSegment(Kernel& k, uint16_t n);

// Takes a program name from the command tail in the PSP into commandBuffer.
void examineCommandTail(Kernel& k);

// True when a resident kernel's signature precedes the handler of 0xC9 or 0xF7.
bool kernelInstalled(Kernel& k);

// Bytes of display memory saved at each pop-up.
uint16_t screenSaveSize(Kernel& k);

// Paragraphs kept when going resident.
uint16_t residentSize(const Kernel& k);

// Ends the process through DOS with the exit code (function 0x4C).
[[noreturn]] void terminateKernel(Kernel& k, uint8_t code);

}  // namespace qv
