// Runs one program fixture: a .qvs (byte code) or .bas (BASIC) source carrying
// its expectations in comments, written `; name: value` in .qvs and
// `' name: value` in .bas:
//
//   keys: TEXT         the key script for the headless run (headless key syntax)
//   edition: full      run only on this edition (full or small); default both
//   expect: TEXT       a line the run must print (the screen dump included),
//                      trailing spaces ignored; expect lines match in order
//   expect-exit: N     the exit status of the run (default 0)
//   diagnostic: TEXT   .bas only: a diagnostic the compiler must give, as
//                      LINE:COLUMN: error: MESSAGE (or warning:), each
//                      followed by its notes (LINE:COLUMN: note: MESSAGE); when
//                      any are given the compiler's diagnostics must be exactly these
//   attrs: TEXT        one row of the display's attributes at the end of the
//                      run, one character per cell: '.' is attribute 07, other
//                      characters are named by legend lines
//   legend: C=HH ...   attribute HH (hex) is shown as character C
//   stdin: TEXT        a console run: a line of its standard input
//   stdout: TEXT       a console run: a line of its standard output, exactly
//                      (trailing spaces included); the stdout lines are the
//                      whole output
//   stderr: TEXT       a console run: a line of its standard error; the
//                      stderr lines are all of it
//
// Every fixture is assembled or compiled, disassembled and reassembled to the
// same bytes; fixtures with expectations are then run by the kernel in the
// headless host, or, for a fixture with stdin, stdout or stderr lines, by
// `qvrt --console` with its standard input and output. A fixture with attrs lines is compared with
// the display cell for cell: the characters with its last 25 expect lines, the attributes with its
// attrs lines (the first rows of the display). Set QV_SHOW_SCREEN=1 to print the display of such a
// fixture in this form.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "host/cp437.h"
#include "tools/lib/assembler.h"
#include "tools/lib/disassembler.h"
#include "tools/lib/file_io.h"

extern char** environ;

namespace {

struct Expectation {
  int line;
  std::string text;
};

struct Fixture {
  std::string keys;
  std::string edition;  // empty: both
  std::vector<Expectation> expects;
  std::vector<std::string> diagnostics;
  int exitStatus = 0;
  std::vector<std::string> attrs;
  std::map<uint8_t, char> legend;
  bool console = false;
  std::string input;
  std::vector<std::string> output, errors;
};

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

// "C=HH ..." names attribute HH by the character C.
void addLegend(Fixture& f, const std::string& items) {
  std::istringstream in(items);
  for (std::string item; in >> item;)
    if (item.size() == 4 && item[1] == '=')
      f.legend[static_cast<uint8_t>(std::stoi(item.substr(2), nullptr, 16))] = item[0];
}

Fixture parseFixture(const std::string& source, const std::string& comment) {
  Fixture f;
  int lineNo = 0;
  size_t pos = 0;
  while (pos <= source.size()) {
    size_t end = source.find('\n', pos);
    if (end == std::string::npos) end = source.size();
    std::string line = source.substr(pos, end - pos);
    ++lineNo;
    pos = end + 1;
    auto directive = [&](const char* name, std::string& value) {
      std::string prefix = comment + name + ":";
      if (line.rfind(prefix, 0) != 0) return false;
      value = line.substr(prefix.size());
      if (!value.empty() && value[0] == ' ') value.erase(0, 1);
      value = rtrim(value);
      return true;
    };
    std::string value;
    // Console output is compared exactly: its value keeps trailing spaces.
    if (const std::string prefix = comment + "stdout:"; line.rfind(prefix, 0) == 0) {
      value = line.substr(prefix.size());
      if (!value.empty() && value[0] == ' ') value.erase(0, 1);
      if (!value.empty() && value.back() == '\r') value.pop_back();
      f.output.push_back(value);
      f.console = true;
    } else if (directive("stdin", value)) {
      f.input += value + "\n";
      f.console = true;
    } else if (directive("stderr", value)) {
      f.errors.push_back(value);
      f.console = true;
    } else if (directive("keys", value))
      f.keys += value;
    else if (directive("edition", value))
      f.edition = value;
    else if (directive("expect-exit", value))
      f.exitStatus = std::atoi(value.c_str());
    else if (directive("expect", value))
      f.expects.push_back({lineNo, value});
    else if (directive("diagnostic", value))
      f.diagnostics.push_back(value);
    else if (directive("attrs", value))
      f.attrs.push_back(value);
    else if (directive("legend", value))
      addLegend(f, value);
  }
  return f;
}

struct RunResult {
  bool timedOut = false;
  int status = -1;
  std::string output;
};

// Runs `argv` in `dir` with a time limit, collecting standard output;
// standard input is `input` and standard error goes to `errors` when given.
RunResult run(const std::vector<std::string>& argv, const std::string& dir, int seconds,
              const std::string& input = "/dev/null", const std::string& errors = "") {
  RunResult r;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  if (!errors.empty())
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    r.output = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
    return r;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  char buf[4096];
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) {
      r.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd p{pipeFds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    ssize_t n = read(pipeFds[0], buf, sizeof buf);
    if (n <= 0) break;
    r.output.append(buf, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    out.push_back(rtrim(text.substr(pos, end - pos)));
    pos = end + 1;
  }
  return out;
}

bool checkRun(const std::string& fixturePath, const Fixture& f, const RunResult& r,
              const std::string& edition) {
  bool ok = true;
  if (r.timedOut) {
    std::fprintf(stderr, "%s: [%s] the run did not end within the time limit\n",
                 fixturePath.c_str(), edition.c_str());
    ok = false;
  } else if (r.status != f.exitStatus) {
    std::fprintf(stderr, "%s: [%s] expected exit status %d, got %d\n", fixturePath.c_str(),
                 edition.c_str(), f.exitStatus, r.status);
    ok = false;
  }
  auto out = lines(r.output);
  size_t next = 0;
  for (const auto& e : f.expects) {
    size_t i = next;
    while (i < out.size() && out[i] != e.text) ++i;
    if (i == out.size()) {
      std::fprintf(stderr, "%s:%d: [%s] expected \"%s\" after output line %zu, not found\n",
                   fixturePath.c_str(), e.line, edition.c_str(), e.text.c_str(), next);
      ok = false;
      break;
    }
    next = i + 1;
  }
  if (!ok) std::fprintf(stderr, "--- output ---\n%s--- end ---\n", r.output.c_str());
  return ok;
}

constexpr int kRows = 25, kColumns = 80;

std::string textRow(const std::string& cells, int row) {
  std::string bytes;
  for (int c = 0; c < kColumns; ++c) bytes.push_back(cells[(row * kColumns + c) * 2]);
  return rtrim(qv::cp437::toUtf8(bytes));
}

std::string attrRow(const std::string& cells, int row, const std::map<uint8_t, char>& legend) {
  std::string s;
  for (int c = 0; c < kColumns; ++c) {
    const auto a = static_cast<uint8_t>(cells[(row * kColumns + c) * 2 + 1]);
    auto it = legend.find(a);
    s.push_back(a == 0x07 ? '.' : it != legend.end() ? it->second : '?');
  }
  return s;
}

// The display's cells (character and attribute bytes, 4000 of them) against
// the last 25 expect lines and the attrs lines.
bool checkCells(const std::string& fixturePath, const Fixture& f, const std::string& cellsPath,
                const std::string& edition) {
  std::string error;
  auto bytes = qv::readWholeFile(cellsPath, size_t{kRows * kColumns * 2}, error);
  if (!bytes || bytes->size() != size_t{kRows * kColumns * 2}) {
    std::fprintf(stderr, "%s: [%s] no display cells: %s\n", fixturePath.c_str(), edition.c_str(),
                 error.c_str());
    return false;
  }
  const std::string cells(bytes->begin(), bytes->end());
  if (std::getenv("QV_SHOW_SCREEN")) {
    for (int y = 0; y < kRows; ++y) std::printf("; expect: %s\n", textRow(cells, y).c_str());
    for (int y = 0; y < kRows; ++y)
      std::printf("; attrs: %s\n", attrRow(cells, y, f.legend).c_str());
  }
  if (f.expects.size() < size_t{kRows}) {
    std::fprintf(stderr, "%s: fewer than 25 expect lines for the display\n", fixturePath.c_str());
    return false;
  }
  bool ok = true;
  const size_t first = f.expects.size() - kRows;
  for (int y = 0; y < kRows; ++y) {
    const Expectation& e = f.expects[first + y];
    if (textRow(cells, y) != e.text) {
      std::fprintf(stderr, "%s:%d: [%s] row %d of the display is \"%s\"\n", fixturePath.c_str(),
                   e.line, edition.c_str(), y, textRow(cells, y).c_str());
      ok = false;
    }
    if (y < static_cast<int>(f.attrs.size()) && attrRow(cells, y, f.legend) != f.attrs[y]) {
      std::fprintf(stderr, "%s: [%s] attributes of row %d are \"%s\", not \"%s\"\n",
                   fixturePath.c_str(), edition.c_str(), y, attrRow(cells, y, f.legend).c_str(),
                   f.attrs[y].c_str());
      ok = false;
    }
  }
  return ok;
}

// The console run's output and standard error, line for line.
bool checkConsole(const std::string& fixturePath, const Fixture& f, const RunResult& r,
                  const std::string& errors, const std::string& edition) {
  bool ok = true;
  if (r.timedOut) {
    std::fprintf(stderr, "%s: [%s] the run did not end within the time limit\n",
                 fixturePath.c_str(), edition.c_str());
    return false;
  }
  if (r.status != f.exitStatus) {
    std::fprintf(stderr, "%s: [%s] expected exit status %d, got %d\n", fixturePath.c_str(),
                 edition.c_str(), f.exitStatus, r.status);
    ok = false;
  }
  auto split = [](const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      out.push_back(text.substr(pos, end - pos));
      pos = end + 1;
    }
    return out;
  };
  const bool endsLine = r.output.empty() || r.output.back() == '\n';
  if (split(r.output) != f.output || !endsLine) {
    std::fprintf(stderr, "%s: [%s] the standard output differs%s\n--- expected ---\n",
                 fixturePath.c_str(), edition.c_str(), endsLine ? "" : " (its last line is open)");
    for (const auto& l : f.output) std::fprintf(stderr, "%s|\n", l.c_str());
    std::fprintf(stderr, "--- given ---\n");
    for (const auto& l : split(r.output)) std::fprintf(stderr, "%s|\n", l.c_str());
    ok = false;
  }
  if (split(errors) != f.errors) {
    std::fprintf(stderr, "%s: [%s] the standard error differs:\n%s", fixturePath.c_str(),
                 edition.c_str(), errors.c_str());
    ok = false;
  }
  return ok;
}

void usage(FILE* to) {
  std::fputs("usage: qv_golden --qvrt PATH --qvrts PATH FIXTURE.qvs|FIXTURE.bas\n", to);
}

}  // namespace

int main(int argc, char** argv) {
  std::string qvrt, qvrts, fixturePath;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--qvrt" && i + 1 < argc)
      qvrt = argv[++i];
    else if (a == "--qvrts" && i + 1 < argc)
      qvrts = argv[++i];
    else if (a == "--help")
      return usage(stdout), 0;
    else
      fixturePath = a;
  }
  if (fixturePath.empty() || qvrt.empty() || qvrts.empty()) return usage(stderr), 2;

  std::string error;
  auto text = qv::readWholeFile(fixturePath, qv::kMaxSourceBytes, error);
  if (!text) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::string source(text->begin(), text->end());
  bool basic =
      fixturePath.size() > 4 && fixturePath.compare(fixturePath.size() - 4, 4, ".bas") == 0;
  Fixture f = parseFixture(source, basic ? "' " : "; ");
  qv::AsmOutput assembled;
  if (basic) {
    auto compiled = qv::basic::compile(source);
    std::vector<std::string> given;
    for (const auto& d : compiled.diagnostics.all()) {
      given.push_back(std::to_string(d.at.line) + ":" + std::to_string(d.at.column) +
                      (d.warning ? ": warning: " : ": error: ") + d.message);
      for (const auto& n : d.notes)
        given.push_back(std::to_string(n.at.line) + ":" + std::to_string(n.at.column) +
                        ": note: " + n.message);
    }
    if (!f.diagnostics.empty() || !compiled.ok()) {
      if (given != f.diagnostics) {
        std::fprintf(stderr, "%s: the diagnostics differ\n--- expected ---\n", fixturePath.c_str());
        for (const auto& d : f.diagnostics) std::fprintf(stderr, "%s\n", d.c_str());
        std::fprintf(stderr, "--- given ---\n");
        for (const auto& d : compiled.diagnostics.all())
          std::fputs(qv::basic::renderDiagnostic(d, fixturePath, source).c_str(), stderr);
        return 1;
      }
      if (!compiled.ok()) return 0;
    }
    assembled.program = std::move(compiled.program);
  } else {
    assembled = qv::assemble(source, fixturePath);
    for (const auto& e : assembled.errors) std::fprintf(stderr, "%s\n", e.text().c_str());
    if (!assembled.ok()) return 1;
  }

  auto again = qv::assemble(qv::disassemble(assembled.program), "disassembly");
  if (!again.ok() || again.program != assembled.program) {
    std::fprintf(stderr, "%s: the disassembly does not assemble to the same bytes\n",
                 fixturePath.c_str());
    return 1;
  }

  if (f.expects.empty() && !f.console) return 0;

  // Each run gets a drive of its own holding the program as PROG.$QV.
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/qv_golden_XXXXXX";
  if (!mkdtemp(pattern)) {
    std::perror("mkdtemp");
    return 1;
  }
  std::string dir = pattern;
  if (!qv::writeOutputFile(dir + "/PROG.$QV", assembled.program, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  bool ok = true;
  const std::string input = dir + "/stdin.txt", errors = dir + "/stderr.txt";
  if (f.console && !(std::ofstream(input, std::ios::binary) << f.input)) {
    std::fprintf(stderr, "%s: cannot write\n", input.c_str());
    return 1;
  }
  for (const std::string edition : {"full", "small"}) {
    if (!f.edition.empty() && f.edition != edition) continue;
    const std::string& kernel = edition == "full" ? qvrt : qvrts;
    if (f.console) {
      const RunResult r = run({kernel, "--console", "PROG"}, dir, 30, input, errors);
      std::string given;
      if (auto bytes = qv::readWholeFile(errors, size_t{1} << 20, error))
        given.assign(bytes->begin(), bytes->end());
      // The small kernel names itself qvrts.
      if (given.rfind("qvrts:", 0) == 0) given.erase(4, 1);
      ok = checkConsole(fixturePath, f, r, given, edition) && ok;
      continue;
    }
    std::vector<std::string> args = {edition == "full" ? qvrt : qvrts, "--headless", "--drive",
                                     "C=" + dir};
    if (!f.keys.empty()) args.insert(args.end(), {"--keys", f.keys});
    const std::string cells = dir + "/cells-" + edition + ".bin";
    if (!f.attrs.empty()) args.insert(args.end(), {"--dump-cells", cells});
    args.insert(args.end(), {"--", "PROG"});
    ok = checkRun(fixturePath, f, run(args, dir, 30), edition) && ok;
    if (!f.attrs.empty()) ok = checkCells(fixturePath, f, cells, edition) && ok;
  }
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
