// The foreground program of the terminal host: a command (the user's shell by
// default) in a pseudo-terminal of 80 x 25.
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
             const std::vector<std::string>& environment, std::string& error);

  int fd() const { return master_; }
  // What the program wrote; empty at its end (then `exited` tells).
  std::string read();
  void write(std::string_view bytes);
  bool exited();
  int exitStatus() const { return status_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

}  // namespace qv
