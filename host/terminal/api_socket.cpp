/*
 * Both ends of a local stream socket that carries one request and one answer per connection. The
 * server side listens, then its owner waits on fds() and calls service(), which gathers bytes per
 * connection, answers probes and malformed requests itself and hands back one complete call at a
 * time. That connection stays open, unread, until answer() sends the result and closes it. The
 * client side, apiRequest(), sends a request and reads until the server closes. Both use the same
 * directory check, header format and size limits.
 */
#include "host/terminal/api_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qv {

namespace {

constexpr size_t kMaxHeader = 64;
constexpr size_t kMaxConnections = 8;
constexpr int kClientTimeoutMs = 30000;  // a call may wait for the user to pop down

// An empty variable counts as unset. Server and client both derive the path here, so they meet
// only if they see the same environment.
std::string socketDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return std::string(runtime) + "/quorvale";
  return "/tmp/quorvale-" + std::to_string(getuid());
}

// The directory exists, belongs to us and only we may enter it.
bool privateDirectory(const std::string& dir, bool create, std::string& error) {
  // An existing directory is no error here, because the checks below decide whether it will do.
  if (create && mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "cannot create " + dir + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  // lstat does not follow a symbolic link, so a link in the directory's place is refused. The mask
  // rejects any group or other permission: 0700 passes, 0750 leaves 050 and fails.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      (st.st_mode & 077) != 0) {
    error = dir + " is not a private directory of this user";
    return false;
  }
  return true;
}

bool sendAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    // MSG_NOSIGNAL turns a peer that hung up into an error return; otherwise SIGPIPE could end the
    // whole process.
    ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      // Only a nonblocking socket with a full buffer gets here; each wait for room lasts a second
      // at most.
      if (poll(&p, 1, 1000) <= 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

std::string header(const std::string& word, size_t length) {
  return "QVAPI " + word + " " + std::to_string(length) + "\n";
}

// Splits "QVAPI WORD LENGTH\n"; false when malformed.
bool parseHeader(const std::string& line, std::string& word, size_t& length) {
  if (line.rfind("QVAPI ", 0) != 0) return false;
  size_t space = line.find(' ', 6);
  if (space == std::string::npos || space == 6) return false;
  word = line.substr(6, space - 6);
  std::string digits = line.substr(space + 1);
  if (digits.empty() || digits.size() > 6) return false;
  length = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    length = length * 10 + static_cast<size_t>(c - '0');
  }
  return length <= kApiMaxText;
}

}  // namespace

std::string apiSocketPath() {
  return socketDirectory() + "/kernel.sock";
}

ApiServer::~ApiServer() {
  for (auto& c : connections_) close(c.fd);
  if (listen_ >= 0) {
    close(listen_);
    unlink(path_.c_str());
  }
}

bool ApiServer::listen(std::string& error) {
  if (!privateDirectory(socketDirectory(), true, error)) return false;
  path_ = apiSocketPath();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Equality is refused too, since the copy below includes the terminating zero.
  if (path_.size() >= sizeof addr.sun_path) {
    error = "socket path too long: " + path_;
    return false;
  }
  std::memcpy(addr.sun_path, path_.c_str(), path_.size() + 1);
  listen_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listen_ < 0) {
    error = std::string("cannot make a socket: ") + std::strerror(errno);
    return false;
  }
  unlink(path_.c_str());  // a socket left by a kernel that died (none answered the probe)
  if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_, 4) != 0) {
    error = "cannot listen on " + path_ + ": " + std::strerror(errno);
    close(listen_);
    // With listen_ back at -1 the destructor neither closes the descriptor again nor unlinks the
    // path.
    listen_ = -1;
    return false;
  }
  chmod(path_.c_str(), 0600);
  return true;
}

std::vector<int> ApiServer::fds() const {
  std::vector<int> out;
  if (listen_ >= 0) out.push_back(listen_);
  // A connection whose call is being served is not read: waiting on it would
  // wake at once, again and again, when its caller hangs up.
  for (const auto& c : connections_)
    if (!c.calling) out.push_back(c.fd);
  return out;
}

void ApiServer::drop(size_t i) {
  close(connections_[i].fd);
  connections_.erase(connections_.begin() + static_cast<long>(i));
}

// Returns at the first complete call; connections after it are left for the next round. drop()
// moves later entries down, so the index advances only when a connection is kept, and `c` must not
// be used after a drop.
std::optional<ApiRequest> ApiServer::service() {
  if (listen_ < 0) return std::nullopt;
  for (;;) {
    int fd = accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) break;
    ucred peer{};
    socklen_t len = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != getuid() ||
        connections_.size() >= kMaxConnections) {
      close(fd);  // another user's, or too many at once
      continue;
    }
    connections_.push_back({fd, {}, false});
  }
  for (size_t i = 0; i < connections_.size();) {
    Connection& c = connections_[i];
    if (c.calling) {
      ++i;
      continue;
    }
    char buf[1024];
    ssize_t n;
    while ((n = recv(c.fd, buf, sizeof buf, 0)) > 0) {
      c.in.append(buf, static_cast<size_t>(n));
      if (c.in.size() > kMaxHeader + kApiMaxText) break;
    }
    // EAGAIN only means that nothing more has arrived yet. A peer that has finished sending may
    // still have left a complete request, which is served below.
    bool gone = n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
    size_t eol = c.in.find('\n');
    if (eol == std::string::npos) {
      if (gone || c.in.size() > kMaxHeader) {
        if (!gone) sendAll(c.fd, header("ERROR", 0));
        drop(i);
        continue;
      }
      ++i;
      continue;
    }
    std::string word;
    size_t length = 0;
    bool ok = eol <= kMaxHeader && parseHeader(c.in.substr(0, eol), word, length) &&
              (word == "PROBE" || word == "CALL" || word == "QUEUE");
    // Bytes beyond the announced length are refused, as a connection carries a single request.
    if (!ok || c.in.size() > eol + 1 + length) {
      sendAll(c.fd, header("ERROR", 0));
      drop(i);
      continue;
    }
    if (c.in.size() < eol + 1 + length) {
      if (gone) {
        drop(i);
        continue;
      }
      ++i;
      continue;
    }
    if (word == "PROBE") {
      sendAll(c.fd, header("qvtk", 0));
      drop(i);
      continue;
    }
    ApiRequest r{c.fd, word == "QUEUE", c.in.substr(eol + 1, length)};
    c.in.clear();
    c.calling = true;
    return r;  // answered with answer(), which ends the connection
  }
  return std::nullopt;
}

// The descriptor identifies the caller: service() skips a calling connection, so its number cannot
// pass to another one meanwhile. Longer results are cut to the length parseHeader accepts.
void ApiServer::answer(const ApiRequest& request, uint16_t ax, const std::string& result) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", ax);
  for (size_t i = 0; i < connections_.size(); ++i) {
    if (connections_[i].fd != request.connection) continue;
    std::string text = result.substr(0, kApiMaxText);
    sendAll(request.connection, header(hex, text.size()) + text);
    drop(i);
    return;
  }
}

std::optional<ApiAnswer> apiRequest(const std::string& kind, const std::string& text) {
  std::string error;
  if (!privateDirectory(socketDirectory(), false, error)) return std::nullopt;
  std::string path = apiSocketPath();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return std::nullopt;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      !sendAll(fd, header(kind, text.size()) + text)) {
    close(fd);
    return std::nullopt;
  }
  std::string in;
  char buf[1024];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // The timeout applies to each wait for data, not to the whole exchange.
    if (poll(&p, 1, kClientTimeoutMs) <= 0) break;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    in.append(buf, static_cast<size_t>(n));
    if (in.size() > kMaxHeader + kApiMaxText) break;
  }
  close(fd);
  size_t eol = in.find('\n');
  std::string word;
  size_t length = 0;
  // Timeouts and read errors also end up here, so a partial answer yields nothing. "QVAPI 4F4B 2"
  // puts the newline at 12, and the whole must be 12 + 1 + 2 = 15 bytes. A refusal is still
  // returned, with ERROR as its word.
  if (eol == std::string::npos || !parseHeader(in.substr(0, eol), word, length) ||
      in.size() != eol + 1 + length)
    return std::nullopt;
  return ApiAnswer{word, in.substr(eol + 1)};
}

}  // namespace qv
