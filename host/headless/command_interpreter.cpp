#include "host/headless/command_interpreter.h"

#include <cctype>
#include <cstdio>

#include "kernel/platform/bios.h"
#include "kernel/platform/dos.h"
#include "kernel/resident/popup_api.h"

namespace qv {

namespace {
constexpr size_t kMaxLine = 127;            // as DOS's buffered input
constexpr uint16_t kApiTextOffset = 0x100;  // in the interpreter's PSP block, past the PSP

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

void CommandInterpreter::run() {
  for (;;) {
    try {
      for (;;) {
        prompt();
        execute(readLine());
      }
    } catch (const ContextUnwind& u) {
      if (!u.restart) throw;
    }
  }
}

void CommandInterpreter::print(std::string_view text) {
  for (char c : text) {
    Registers r;
    r.setAh(0x0E);
    r.setAl(static_cast<uint8_t>(c));
    r.bx = 0x0007;
    m_.interrupt(0x10, r);
  }
}

// The prompt shows the current drive and directory, as PROMPT $P$G does.
void CommandInterpreter::prompt() {
  Registers r;
  r.setAh(0x03);
  r.setBh(m_.bios().activePage());
  m_.interrupt(0x10, r);
  if (r.dl() != 0) print("\r\n");
  Registers d;
  d.setAh(0x19);
  m_.interrupt(0x21, d);
  uint8_t drive = d.carry() ? 2 : d.al();
  std::string dir;
  uint16_t buffer = static_cast<uint16_t>(kApiTextOffset + 0x80);
  Registers g;
  g.setAh(0x47);
  g.setDl(static_cast<uint8_t>(drive + 1));
  g.ds = m_.dos().currentPsp();
  g.si = buffer;
  m_.interrupt(0x21, g);
  if (!g.carry()) dir = m_.memory().readAsciiz(Memory::linear(g.ds, buffer), 64);
  std::string text;
  text += static_cast<char>('A' + (drive < 26 ? drive : 2));
  text += ":\\" + dir + ">";
  print(text);
}

// Line input as DOS does it: the whole of it inside DOS (the inside-DOS
// byte set), so a pop-up asked for meanwhile waits for the idle call.
std::string CommandInterpreter::readLine() {
  Dos& dos = m_.dos();
  struct InDos {
    Dos& d;
    explicit InDos(Dos& dd) : d(dd) { d.setInDos(static_cast<uint8_t>(d.inDos() + 1)); }
    ~InDos() { d.setInDos(static_cast<uint8_t>(d.inDos() - 1)); }
  } inDos(dos);
  std::string line;
  for (;;) {
    uint16_t key = dos.readConsoleKey();
    auto c = static_cast<uint8_t>(key & 0xFF);
    if (c == 0x0D) {
      print("\r\n");
      return line;
    }
    if (c == 0x08) {
      if (!line.empty()) {
        line.pop_back();
        print("\b \b");
      }
    } else if (c == 0x1B) {
      // Esc cancels the line: a backslash and a fresh line, as DOS shows it.
      line.clear();
      print("\\\r\n");
    } else if ((c >= 0x20 || c == 0x09) && !(c == 0xE0 && (key >> 8) != 0)) {
      if (line.size() < kMaxLine) {
        line.push_back(static_cast<char>(c));
        print(std::string_view(reinterpret_cast<const char*>(&c), 1));
      }
    }
  }
}

void CommandInterpreter::execute(const std::string& line) {
  size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return;
  size_t end = line.find_first_of(" /", start);
  std::string word = upper(line.substr(start, end == std::string::npos ? end : end - start));
  std::string rest = end == std::string::npos ? "" : line.substr(end);
  if (word == "QVRT" || word == "QVRTS") {
    if (!kernel_) {
      print("Bad command or file name\r\n");
      return;
    }
    if (m_.exec(kernel_, rest, false).error != 0) print("Program too big to fit in memory\r\n");
  } else if (word == "APICALL" || word == "APIQUEUE") {
    // The text: everything after the single space that ends the command word.
    std::string text = rest.empty() ? rest : rest.substr(1);
    apiCall(text, word == "APICALL" ? kApiCall : kApiQueue);
  }
}

void CommandInterpreter::apiCall(const std::string& text, uint16_t dx) {
  uint16_t seg = m_.dos().currentPsp();
  m_.memory().copyIn(Memory::linear(seg, kApiTextOffset), text.data(), text.size());
  Registers r;
  r.ax = kApiFunction;
  r.dx = dx;
  r.cx = static_cast<uint16_t>(text.size());
  r.es = seg;
  r.bx = kApiTextOffset;
  m_.interrupt(0x10, r);
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", r.ax);
  std::string out = std::string("AX=") + hex;
  if (r.ax == kApiServed) {
    std::string result(r.cx, '\0');
    m_.memory().copyOut(Memory::linear(r.es, r.bx), result.data(), result.size());
    out += " " + result;
  }
  print(out + "\r\n");
}

}  // namespace qv
