// The foreground program of the terminal host: a command (the user's shell by
// default) in a pseudo-terminal of the user's terminal's size, with the
// user's environment as it is (TERM included: the user's terminal shows its
// output).
#pragma once

#include <sys/types.h>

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
  // interactive shell when `command` is empty, with `environment` added.
  bool start(const std::string& shell, const std::string& command,
             const std::vector<std::string>& environment, int rows, int columns,
             std::string& error);
  // The terminal's new size (the program gets SIGWINCH).
  void resize(int rows, int columns);
  pid_t pid() const { return pid_; }

  int fd() const { return master_; }
  // What the program wrote (up to `limit` bytes); empty when nothing waits
  // or at its end (then `ended` tells, and `exited` once it is gone).
  std::string read(size_t limit = 65536);
  bool ended() const { return ended_; }
  void write(std::string_view bytes);
  bool exited();
  int exitStatus() const { return status_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  bool ended_ = false;
  int status_ = 0;
};

}  // namespace qv
