#include "host/terminal/pty_process.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qv {

PtyProcess::~PtyProcess() {
  if (pid_ > 0 && !exited()) {
    kill(pid_, SIGHUP);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

bool PtyProcess::start(const std::string& shell, const std::string& command,
                       const std::vector<std::string>& environment, std::string& error) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) {
    error = std::string("cannot start a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  if (pid_ == 0) {
    for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
    setenv("TERM", "xterm-256color", 1);
    setenv("COLUMNS", "80", 1);
    setenv("LINES", "25", 1);
    if (command.empty()) {
      execl(shell.c_str(), shell.c_str(), "-i", static_cast<char*>(nullptr));
    } else {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    }
    std::fprintf(stderr, "cannot run %s: %s\r\n", command.empty() ? shell.c_str() : command.c_str(),
                 std::strerror(errno));
    _exit(127);
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  return true;
}

std::string PtyProcess::read() {
  std::string out;
  char buf[4096];
  while (true) {
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      if (out.size() > 65536) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // nothing more now (EAGAIN), or the program is gone (EIO, 0)
  }
  return out;
}

void PtyProcess::write(std::string_view bytes) {
  // A program that reads its input slowly gets time to take it (up to two
  // seconds of waiting); one that never reads cannot hang the host.
  for (int waits = 0; !bytes.empty() && waits < 2000;) {
    ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      usleep(1000);
      ++waits;
    } else {
      return;
    }
  }
}

bool PtyProcess::exited() {
  if (exited_ || pid_ <= 0) return exited_;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    exited_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return exited_;
}

}  // namespace qv
