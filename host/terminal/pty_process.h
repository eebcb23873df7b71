// The foreground program of the terminal host: a command (the user's shell by
// default) in a pseudo-terminal of the user's terminal's size and modes, with
// the user's environment as it is (TERM included: the user's terminal shows
// its output).
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class PtyProcess {
 public:
  PtyProcess() = default;
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  // Starts `command` through /bin/sh -c, or `shell` as a login-less
  // interactive shell when `command` is empty, with `environment` added. The
  // pseudo-terminal starts with `modes` (the user's terminal's, so erase, intr,
  // iutf8 ... are as the user set them), or the system's defaults when null.
  bool start(const std::string& shell, const std::string& command,
             const std::vector<std::string>& environment, int rows, int columns,
             const termios* modes, std::string& error);
  // The terminal's new size (the program gets SIGWINCH).
  void resize(int rows, int columns);
  pid_t pid() const { return pid_; }

  int fd() const { return master_; }
  // What the program wrote (up to `limit` bytes); empty when nothing waits
  // or at its end (then `ended` tells, and `exited` once it is gone).
  std::string read(size_t limit = 65536);
  bool ended() const { return ended_; }
  // Writes what the program's input takes now; the rest waits, in order,
  // for `flush` when the descriptor is ready for writing (`writePending`).
  void write(std::string_view bytes);
  bool writePending() const { return !pending_.empty(); }
  void flush();
  bool exited();
  // Once exited: its exit status, or 128 + N when signal N killed it.
  int exitStatus() const { return status_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  bool ended_ = false;
  int status_ = 0;
  std::string pending_;

  size_t writeSome(std::string_view bytes);  // how many bytes were taken
};

}  // namespace qv
