// Runs a check as a host user without privileges: the superuser reads and
// writes everything, so permission tests run the check in a child that gave
// that up. Without the superuser the check runs here.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace qv::test {

inline bool asNobody(const std::function<bool()>& check) {
  if (::geteuid() != 0) return check();
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    const bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 && check();
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace qv::test
