#include "host/headless/headless_host.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <sstream>
#include <utility>

#include "host/command_line_files.h"
#include "host/cp437.h"
#include "host/display_dump.h"
#include "host/headless/virtual_pc.h"
#include "host/render/png_file.h"
#include "host/run_drives.h"
#include "kernel/platform/bios.h"

namespace qv {

// One tick of virtual time, heard by the tone log.
void HeadlessHost::tick(Machine& m) {
  m.timerTick();
  if (tones_) tones_->tick(m.ticks(), m.ports().speakerFrequency());
}

void HeadlessHost::idle(Machine& m, WaitKind kind) {
  if (kind == WaitKind::Tick) {
    tick(m);
    return;
  }
  if (next_ >= events_.size()) m.halt(programFailed_ ? 1 : 0);
  deliverNext(m);
}

void HeadlessHost::emptyPoll(Machine& m) {
  if (next_ < events_.size()) deliverNext(m);
}

void HeadlessHost::deliverNext(Machine& m) {
  const KeyEvent& e = events_[next_++];
  if (e.kind == KeyEvent::Kind::Tick) {
    tick(m);
    return;
  }
  if (e.extended) m.keyboardCode(0xE0);
  m.keyboardCode(e.code, e.word);
}

// DOS text ends its lines with CR LF; the host's lines end with LF.
void HeadlessHost::standardOutput(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + 1);
  while (!bytes.empty()) {
    if (pendingCr_) {
      pendingCr_ = false;
      if (bytes.front() != '\n') text.push_back('\r');
    }
    // Up to the next CR, as it comes; the CR waits to see whether LF follows.
    const size_t cr = bytes.find('\r');
    text.append(bytes.substr(0, cr));
    if (cr == std::string_view::npos) break;
    pendingCr_ = true;
    bytes.remove_prefix(cr + 1);
  }
  std::string utf8 = cp437::outputToUtf8(text);
  std::fwrite(utf8.data(), 1, utf8.size(), out_);
}

void HeadlessHost::flush() {
  if (pendingCr_) std::fputc('\r', out_);
  pendingCr_ = false;
  std::fflush(out_);
}

uint8_t HeadlessHost::printer(unsigned n, uint8_t byte) {
  if (n != 0 || printer_ == nullptr) return HostIo::printer(n, byte);
  if ((std::fputc(byte, printer_) == EOF || std::fflush(printer_) != 0) && printerError_ == 0)
    printerError_ = errno != 0 ? errno : EIO;
  return 0x90;  // not busy, selected
}

namespace {

constexpr int kInternalError = 3;
// 64 MiB of script: more than a generated script of a million pop-ups needs
// (the pop-up benchmark's is 1.6 MB), little enough to hold.
constexpr size_t kMaxKeysFileBytes = size_t{64} << 20;

// The output files of a run, closed when it ends however it ends.
struct OutputFiles {
  std::FILE* printer = nullptr;
  std::FILE* tones = nullptr;
  std::FILE* dump = nullptr;
  std::FILE* cells = nullptr;
  std::FILE* png = nullptr;
  OutputFiles() = default;
  OutputFiles(const OutputFiles&) = delete;
  OutputFiles& operator=(const OutputFiles&) = delete;
  ~OutputFiles() {
    for (std::FILE* f : {printer, tones, dump, cells, png})
      if (f != nullptr) std::fclose(f);
  }
};

// The foreground's screen from a file; the cursor goes below its last
// non-blank row (scrolling once when that is the bottom row).
void loadScreen(Machine& m, const std::string& cells) {
  // Reads kScreenBytes without a bounds check, so the caller must have checked the size of cells.
  m.memory().copyIn(m.visibleCells(), cells.data(), kScreenBytes);
  int last = -1;
  for (int row = 0; row < kTextRows; ++row) {
    for (int col = 0; col < kTextColumns; ++col) {
      auto c = static_cast<uint8_t>(cells[(row * kTextColumns + col) * 2]);
      if (c != ' ' && c != 0 && c != 0xFF) last = row;
    }
  }
  Bios& bios = m.bios();
  // Text on row 24 of 25 scrolls up to row 23 and the cursor lands on row 24; a blank screen
  // leaves last at -1 and the cursor on row 0. The scroll gets the attribute of the bottom right
  // cell.
  if (last == kTextRows - 1) {
    uint8_t attr = static_cast<uint8_t>(cells[kScreenBytes - 1]);
    bios.scroll(1, 0, 0, kTextRows - 1, kTextColumns - 1, attr, bios.activePage());
    --last;
  }
  bios.setCursor(bios.activePage(), static_cast<uint8_t>(last + 1), 0);
}

}  // namespace

int runHeadless(const CommandLine& cl, const ProcessMain& kernel, std::string& error) {
  std::string script;
  for (const CommandLine::KeySource& k : cl.keys) {
    if (!k.isFile) {
      script += k.value;
      continue;
    }
    std::string text, why;
    if (!readInputFile(k.value, kMaxKeysFileBytes, text, why)) {
      error = "cannot read keys file '" + k.value + "': " + why;
      return 2;
    }
    script += text;
  }
  KeyScript keys = parseKeyScript(script);
  if (!keys.ok()) {
    error = "bad key script: " + keys.error;
    return 2;
  }
  std::string screen;
  if (!cl.screenFile.empty()) {
    std::string why;
    if (!readInputFile(cl.screenFile, kScreenBytes, screen, why)) {
      error = "cannot read screen file '" + cl.screenFile + "': " + why;
      return 2;
    }
    if (screen.size() != kScreenBytes) {
      error = "screen file '" + cl.screenFile + "' must hold 4000 bytes";
      return 2;
    }
  }
  RunDrives drives;
  if (!drives.map(cl, error)) return 2;
  // Every output opens before the run, so that none of them fails after it.
  OutputFiles files;
  const struct {
    const std::string& path;
    OutputStart start;
    std::FILE*& file;
  } outputs[] = {{cl.printerFile, OutputStart::Append, files.printer},
                 {cl.tonesFile, OutputStart::Empty, files.tones},
                 {cl.dumpFile, OutputStart::Kept, files.dump},
                 {cl.dumpCellsFile, OutputStart::Kept, files.cells},
                 {cl.pngFile, OutputStart::Kept, files.png}};
  for (const auto& o : outputs) {
    if (o.path.empty()) continue;
    std::string why;
    o.file = openOutputFile(o.path, o.start, why);
    if (o.file == nullptr) {
      error = "cannot write '" + o.path + "': " + why;
      return 2;
    }
  }
  ConsoleFont font;
  if (files.png && !loadConsoleFont(kDefaultConsoleFont, font, error)) return 2;
  std::optional<ToneLog> tones;
  if (files.tones) tones.emplace(files.tones);
  HeadlessHost host(std::move(keys.events), stdout, files.printer, tones ? &*tones : nullptr);
  MachineOptions options;
  options.mono = cl.mono;
  options.ems = !cl.noEms;
  int status;
  std::string dump, cells;
  {
    Machine m(options, &host);
    try {
      status = runVirtualPc(m, drives, kernel, cl.tail(), [&screen](Machine& m) {
        if (!screen.empty()) loadScreen(m, screen);
      });
    } catch (const std::bad_alloc&) {
      host.flush();
      throw;  // main reports it as every program does: insufficient memory
    } catch (const std::exception& e) {
      // A fault of the machine itself, not of the program it ran.
      host.flush();
      error = std::string("internal error: ") + e.what();
      return kInternalError;
    }
    dump = dumpScreenText(m);
    cells = dumpScreenCells(m);
  }
  int tonesError = 0;
  if (tones) {
    tones->flush();
    tonesError = tones->error();
    tones.reset();
  }
  host.flush();
  if (files.cells && !replaceOutput(std::exchange(files.cells, nullptr), cells)) {
    error = "cannot write '" + cl.dumpCellsFile + "'";
    return 2;
  }
  if (files.png) {
    std::string png;
    if (!screenPng(cells, font, cl.mono ? Adapter::Mono : Adapter::Colour, png, error)) return 2;
    if (!replaceOutput(std::exchange(files.png, nullptr), png)) {
      error = "cannot write '" + cl.pngFile + "'";
      return 2;
    }
  }
  if (!files.dump) {
    std::fwrite(dump.data(), 1, dump.size(), stdout);
    std::fflush(stdout);
  } else if (!replaceOutput(std::exchange(files.dump, nullptr), dump)) {
    error = "cannot write '" + cl.dumpFile + "'";
    return 2;
  }
  // What the printer or the speaker sent that its file refused fails the run.
  for (auto [path, refused] :
       {std::pair{&cl.printerFile, host.printerError()}, std::pair{&cl.tonesFile, tonesError}}) {
    if (refused == 0) continue;
    error = "cannot write '" + *path + "': " + std::strerror(refused);
    return 1;
  }
  return status;
}

}  // namespace qv
