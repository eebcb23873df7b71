// qvc: compiles a BASIC program into a compiled program file (.$QV), or with
// --exe into a self-contained executable through the linker.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "compiler/compiler.h"
#include "linker/linker.h"
#include "tools/lib/file_io.h"
#include "tools/lib/program_main.h"

// POSIX leaves this declaration to the program. runProgram() hands it on, so the run gets qvc's
// own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Kept apart from kUsage because a refused command line shows this part alone, while --help prints
// both in a row.
constexpr const char* kSynopsis =
    "usage: qvc [OPTIONS] SOURCE.bas\n"
    "       qvc --exe [--small] [OPTIONS] SOURCE.bas\n"
    "       qvc --run [OPTIONS] SOURCE.bas [-- ARGS...]\n";

constexpr const char* kUsage =
    "\n"
    "Compiles a BASIC program for Quorvale into a compiled program file that both\n"
    "kernels run: qvrt NAME at the shell, or r NAME at the kernel's prompt. The\n"
    "dialect is described in share/doc/quorvale/basic.md under the installation's\n"
    "prefix (/usr, or /usr/local after make install; docs/basic.md in the source).\n"
    "\n"
    "  -o FILE       the file to write; default SOURCE with .$QV (with --exe:\n"
    "                SOURCE without its extension; -S: with .qvs). Only a regular\n"
    "                file is replaced, never SOURCE, once the new one is complete\n"
    "  --exe         link the program with a kernel into one executable, written\n"
    "                under exactly the name given\n"
    "  --small       with --exe: link with the small kernel qvrts\n"
    "  --run         compile and run the program at once as qvrt --console runs\n"
    "                it (ARGS are its command tail); nothing is written, and the\n"
    "                exit status is the run's\n"
    "  -S            write the byte code's text form (for qvasm) instead\n"
    "  --no-lines    leave out the line markers: a little smaller and faster, but\n"
    "                error reports and ERL name no line\n"
    "  -w            show errors only, no warnings\n"
    "  -h, --help    this text\n"
    "  --version     the version\n"
    "\n"
    "Every error and warning is shown as FILE:LINE:COLUMN with the source line and\n"
    "a caret; on an error nothing is written. Exit status: 0 written, 1 errors in\n"
    "the program (or a file that cannot be read or written, or a failed link),\n"
    "2 bad usage.\n"
    "\n"
    "  qvc hello.bas                  writes hello.$QV\n"
    "  qvrt --headless hello          runs it headless\n"
    "  qvc --exe hello.bas -o hello   writes the executable hello\n"
    "  qvc --run hello.bas            compiles and runs it in this terminal\n";

std::string stem(const std::string& source) {
  fs::path p(source);
  return (p.parent_path() / p.stem()).string();
}

// Linker messages on standard error, with the host's line ends.
class StderrConsole : public qv::LinkerConsole {
 public:
  // Drops a carriage return that stands directly before a line feed and keeps any other.
  void write(std::string_view text) override {
    std::string s;
    for (size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) s.push_back(text[i]);
    std::fwrite(s.data(), 1, s.size(), stderr);
  }
  // There is no one to answer a prompt, so each request for a line reports that none is there.
  std::optional<std::string> readLine() override { return std::nullopt; }
};

// Links `program` with a kernel into `output`, exactly that name: the linker
// adds .EXE to a name without an extension unless it ends in a dot.
int linkExecutable(const std::vector<uint8_t>& program, const std::string& output, bool small,
                   const std::string& ownDirectory) {
  // mkdtemp() writes the name it chose over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/qvc_XXXXXX";
  if (!mkdtemp(pattern)) {
    std::perror("qvc: mkdtemp");
    return 1;
  }
  std::string dir = pattern;
  std::string programPath = dir + "/PROGRAM.$QV";
  std::string error;
  // Failure is assumed until the linker reports success, so a failed write also runs on to the
  // removal of the directory.
  int status = 1;
  if (!qv::writeOutputFile(programPath, program, error)) {
    std::fprintf(stderr, "qvc: %s\n", error.c_str());
  } else {
    std::string name = output;
    // Looks at the file name alone, so a dot in a directory does not count: out.d/hello is passed
    // as "out.d/hello." and hello.bin unchanged.
    if (fs::path(name).filename().string().find('.') == std::string::npos) name += '.';
    // The linker takes its files as one command text, in the order kernel, program, output,
    // separated by commas.
    qv::LinkerSetup setup{
        std::string(small ? "QVRTS.EXE" : "QVRT.EXE") + " , " + programPath + " , " + name,
        ownDirectory};
    StderrConsole console;
    status = qv::runLinker(setup, console) == 0 ? 0 : 1;
  }
  // With an error_code, remove_all() reports a failure there instead of throwing, so trouble in
  // cleaning up does not change the status.
  std::error_code ec;
  fs::remove_all(dir, ec);
  return status;
}

// Runs `program` as `qvrt --console` runs it, from a directory of its own
// under the source's name; qvrt is the one beside qvc, else the PATH's.
// Returns the run's exit status (128 + the signal that ended it).
int runProgram(const std::vector<uint8_t>& program, const std::string& source,
               const std::vector<std::string>& args, const std::string& ownDirectory) {
  char pattern[] = "/tmp/qvc_XXXXXX";
  if (!mkdtemp(pattern)) {
    std::perror("qvc: mkdtemp");
    return 1;
  }
  const std::string dir = pattern;
  const std::string path = dir + "/" + fs::path(source).stem().string() + ".$QV";
  std::string error;
  int status = 1;
  if (!qv::writeOutputFile(path, program, error)) {
    std::fprintf(stderr, "qvc: %s\n", error.c_str());
  } else {
    // An empty directory means that qvc's own place is unknown; without that test the path would
    // become /qvrt in the root. The bare name has no slash, which makes posix_spawnp() search the
    // PATH.
    const std::string beside = ownDirectory + "/qvrt";
    std::string qvrt =
        !ownDirectory.empty() && ::access(beside.c_str(), X_OK) == 0 ? beside : "qvrt";
    // argv holds pointers into these strings, so words must be complete before the loop and stay
    // unchanged until the spawn. The null pointer at the end is how the called program finds the
    // end of its arguments.
    std::vector<std::string> words = {qvrt, "--console", path};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // Ctrl+C and Ctrl+\ are the run's to answer; qvc cleans up after it.
    struct sigaction ignore {
    }, oldInt{}, oldQuit{};
    ignore.sa_handler = SIG_IGN;
    // Set before the spawn, so that no key press can end qvc between the start of the run and the
    // wait, which would leave the temporary directory behind.
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Ignored signals stay ignored across exec, so the run would inherit qvc's setting and be deaf
    // to Ctrl+C. These two are put back to their default in the child, and the flag below is what
    // makes the set take effect.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    // posix_spawnp() returns the error number instead of setting errno, so strerror() gets rc.
    if (rc != 0) {
      std::fprintf(stderr, "qvc: cannot run %s: %s\n", qvrt.c_str(), std::strerror(rc));
    } else {
      int raw = 0;
      // A signal handled during the wait interrupts it with EINTR; the wait is then simply taken
      // up again.
      while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
      }
      // Follows the shell's custom: exit status 3 stays 3, and a run ended by signal 9 gives 137.
      status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return status;
}

int run(int argc, char** argv) {
  CLI::App app;
  // Called without a name, this removes CLI11's built-in help option, so that -h and --help below
  // can be plain flags and print this program's own text.
  app.set_help_flag();
  std::string source, output;
  bool help = false, version = false, noLines = false, assembly = false, exe = false, small = false,
       quiet = false, runNow = false;
  std::vector<std::string> runArgs;
  app.add_flag("-h,--help", help);
  app.add_flag("--version", version);
  // Positional words are handed out in the order of registration: the first is the source, the
  // rest are ARGS. After "--" CLI11 reads words as positional even if they begin with a dash, so a
  // run can be given options of its own.
  app.add_option("source", source);
  app.add_option("args", runArgs);
  app.add_flag("--run", runNow);
  app.add_option("-o,--output", output);
  app.add_flag("--exe", exe);
  app.add_flag("--small", small);
  app.add_flag("-S,--assembly", assembly);
  app.add_flag("--no-lines", noLines);
  app.add_flag("-w,--no-warnings", quiet);
  // Gives 2 for bad usage, apart from the 1 for errors in the program or its files, so scripts can
  // tell them apart.
  auto refuse = [](const std::string& why) {
    std::fprintf(stderr, "qvc: %s\n%s(qvc --help tells more)\n", why.c_str(), kSynopsis);
    return 2;
  };
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return refuse(e.what());
  }
  // Help and version come before the checks, so they work without a SOURCE and beside options that
  // exclude each other.
  if (help) {
    std::printf("%s%s", kSynopsis, kUsage);
    return 0;
  }
  if (version) {
    qv::printVersion("qvc");
    return 0;
  }
  if (source.empty()) return refuse("no SOURCE given");
  if (small && !exe) return refuse("--small goes with --exe");
  if (exe && assembly) return refuse("--exe and -S exclude each other");
  // An output name is refused as well, since a run leaves no file that could bear it.
  if (runNow && (exe || assembly || !output.empty())) return refuse("--run writes no file");
  if (!runArgs.empty() && !runNow) return refuse("ARGS go with --run");

  std::string error;
  auto bytes = qv::readWholeFile(source, qv::kMaxSourceBytes, error);
  if (!bytes) {
    std::fprintf(stderr, "qvc: %s\n", error.c_str());
    return 1;
  }
  std::string text(bytes->begin(), bytes->end());
  // The text must stay unchanged until the diagnostics are shown, because renderDiagnostic() is
  // given it along with each of them.
  qv::basic::CompileResult result = qv::basic::compile(text, {.lineNumbers = !noLines});
  // Shown before the result is tested, so a successful compilation still prints its warnings. The
  // quiet flag holds back warnings and never errors.
  for (const auto& d : result.diagnostics.all())
    if (!d.warning || !quiet)
      std::fputs(qv::basic::renderDiagnostic(d, source, text).c_str(), stderr);
  // The return comes ahead of the three ways to use the result, so a program with errors is
  // neither run, linked nor written.
  if (!result.ok()) {
    int n = result.diagnostics.errorCount();
    std::fprintf(stderr, "%d error%s; nothing written\n", n, n == 1 ? "" : "s");
    return 1;
  }

  if (runNow) {
    // On Linux this link names the running executable itself, where argv[0] may be a bare word
    // found through the PATH. If it cannot be read, the directory is passed as empty and
    // runProgram() relies on the PATH.
    std::error_code ec;
    auto self = fs::read_symlink("/proc/self/exe", ec);
    return runProgram(result.program, source, runArgs,
                      ec ? std::string() : self.parent_path().string());
  }
  if (exe) {
    // A source without an extension yields its own name here: hello gives hello. The check
    // therefore follows the default and precedes the linking.
    if (output.empty()) output = stem(source);
    if (!qv::checkNotInput(output, source, error)) {
      std::fprintf(stderr, "qvc: %s\n", error.c_str());
      return 1;
    }
    std::error_code ec;
    auto self = fs::read_symlink("/proc/self/exe", ec);
    return linkExecutable(result.program, output, small,
                          ec ? std::string() : self.parent_path().string());
  }
  std::vector<uint8_t> out;
  if (assembly)
    out.assign(result.assembly.begin(), result.assembly.end());
  else
    out = std::move(result.program);
  // hello.bas becomes hello.$QV, or hello.qvs with -S. A name given with -o is used as it stands,
  // without an extension added.
  if (output.empty()) output = stem(source) + (assembly ? ".qvs" : ".$QV");
  if (!qv::writeOutputFile(output, out, error, source)) {
    std::fprintf(stderr, "qvc: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return qv::guardedMain("qvc", [&] { return run(argc, argv); });
}
