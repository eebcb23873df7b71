// The foreground program in a pseudo-terminal: started, resized, read, written, waited for.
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

// Runs a program behind a pseudo-terminal and moves bytes to and from it without blocking. The
// start method forks the child and keeps the master descriptor, through which reading, writing and
// resizing go. Input the child cannot take yet collects in pending_, and flush retries it in
// order. The child is reaped in exited or here, and exited_ keeps a reaped pid from being
// signalled, since the system may have given that number to another process.
PtyProcess::~PtyProcess() {
  if (master_ >= 0) close(master_);  // the terminal hangs up on the program's session
  if (pid_ > 0 && !exited()) {
    kill(pid_, SIGHUP);
    // One that ignores the hang-up gets two seconds, then is killed.
    for (int waits = 0; waits < 200 && waitpid(pid_, nullptr, WNOHANG) == 0; ++waits) usleep(10000);
    if (waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
}

bool PtyProcess::start(const std::string& shell, const std::string& command,
                       const std::vector<std::string>& environment, int rows, int columns,
                       const termios* modes, std::string& error) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  pid_ = forkpty(&master_, nullptr, modes, &size);
  if (pid_ < 0) {
    error = std::string("cannot start a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  if (pid_ == 0) {
    // putenv keeps the pointer, not a copy; the strings last long enough because the child goes
    // straight on to exec or _exit.
    for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == 0) setenv("TERM", "xterm-256color", 1);
    if (command.empty()) {
      execl(shell.c_str(), shell.c_str(), "-i", static_cast<char*>(nullptr));
    } else {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    }
    std::fprintf(stderr, "cannot run %s: %s\r\n", command.empty() ? shell.c_str() : command.c_str(),
                 std::strerror(errno));
    // Reached when exec failed. exit would run the parent's atexit handlers and flush its copied
    // stdio buffers a second time.
    _exit(127);
  }
  // Lets the loops in read and writeSome stop at EAGAIN instead of hanging the host.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  return true;
}

std::string PtyProcess::read(size_t limit) {
  std::string out;
  char buf[16384];
  while (out.size() < limit) {
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (n < 0 && errno != EAGAIN)) ended_ = true;  // EIO: the program is gone
    break;
  }
  return out;
}

void PtyProcess::resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &size);
}

void PtyProcess::write(std::string_view bytes) {
  // With older bytes still waiting, a direct write would overtake them, so new bytes then only
  // join the queue.
  if (pending_.empty()) bytes.remove_prefix(writeSome(bytes));
  pending_.append(bytes);
}

void PtyProcess::flush() {
  pending_.erase(0, writeSome(pending_));
}

size_t PtyProcess::writeSome(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      break;  // the program's input is full: the rest waits
    } else {
      // Counting everything as taken empties pending_, so writePending does not stay true for a
      // dead program.
      return bytes.size();  // the program is gone: nobody takes it
    }
  }
  return done;
}

bool PtyProcess::exited() {
  // A pid of -1 would make waitpid collect any child of the host.
  if (exited_ || pid_ <= 0) return exited_;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    exited_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return exited_;
}

}  // namespace qv
