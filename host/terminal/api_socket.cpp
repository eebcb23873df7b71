// The pop-up interface's socket: where it lives, the server that the
// terminal host polls, and the client of qvcall and of the start-up probe.
#include "host/terminal/api_socket.h"

#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qv {

namespace {

constexpr size_t kMaxHeader = 64;
constexpr size_t kMaxConnections = 8;
constexpr int kClientTimeoutMs = 30000;  // a call may wait for the user to pop down
constexpr const char* kSocketName = "/kernel.sock";

// The socket this process listens on, for removeApiSocket (also from a
// signal handler, so in fixed buffers).
char listeningPath[sizeof(sockaddr_un::sun_path)];
char listeningDirectory[sizeof(sockaddr_un::sun_path)];
volatile std::sig_atomic_t listening = 0;

int64_t steadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool runtimeDirectorySet() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime;
}

// TMP/quorvale-UID, the name every kernel of the user tries first.
std::string sharedDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp && *tmp ? tmp : "/tmp";
  return base + "/quorvale-" + std::to_string(getuid());
}

std::string socketDirectory() {
  if (runtimeDirectorySet()) return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/quorvale";
  return sharedDirectory();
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

// The directories of our own made when the shared one was not private.
std::vector<std::string> ownDirectories() {
  std::vector<std::string> out;
  glob_t found{};
  if (glob((sharedDirectory() + ".??????").c_str(), GLOB_NOSORT, nullptr, &found) == 0) {
    std::string ignored;
    for (size_t i = 0; i < found.gl_pathc; ++i)
      if (privateDirectory(found.gl_pathv[i], false, ignored)) out.push_back(found.gl_pathv[i]);
  }
  globfree(&found);
  std::sort(out.begin(), out.end());
  return out;
}

// Where a client looks for the socket, in order.
std::vector<std::string> socketCandidates() {
  std::string ignored;
  if (privateDirectory(socketDirectory(), false, ignored)) return {socketDirectory() + kSocketName};
  std::vector<std::string> out;
  if (!runtimeDirectorySet())
    for (const std::string& dir : ownDirectories()) out.push_back(dir + kSocketName);
  return out;
}

bool socketAddress(const std::string& path, sockaddr_un& addr) {
  addr = {};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A connected socket (blocking unless `nonBlocking`), or -1 with errno set.
int connectTo(const std::string& path, bool nonBlocking) {
  sockaddr_un addr;
  if (!socketAddress(path, addr)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EAGAIN &&
      errno != EINPROGRESS) {
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

enum class SocketState { Absent, Refusing, Live };

// Whether something listens at `path`. A socket whose kernel is slow to answer
// (its backlog full) is live: only one that refuses connections is dead.
SocketState socketState(const std::string& path) {
  int fd = connectTo(path, true);
  if (fd >= 0) {
    close(fd);
    return SocketState::Live;
  }
  if (errno == ECONNREFUSED) return SocketState::Refusing;
  return errno == ENOENT ? SocketState::Absent : SocketState::Live;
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
  std::vector<std::string> candidates = socketCandidates();
  return candidates.empty() ? socketDirectory() + kSocketName : candidates.front();
}

void removeApiSocket() {
  if (!listening) return;
  listening = 0;
  unlink(listeningPath);
  rmdir(listeningDirectory);  // fails, as it should, while anything else is in it
}

ApiServer::ApiServer(ApiClock clock) : clock_(clock ? std::move(clock) : ApiClock(steadyMs)) {}

ApiServer::~ApiServer() {
  for (auto& c : connections_) close(c.fd);
  if (listen_ >= 0) {
    close(listen_);
    removeApiSocket();
  }
}

bool ApiServer::listen(std::string& error, std::string& warning) {
  std::string dir = socketDirectory();
  std::string why;
  if (!privateDirectory(dir, true, why)) {
    if (runtimeDirectorySet()) {
      error = why;
      return false;
    }
    // Someone else holds the shared name: a directory of our own instead,
    // the one a kernel of ours made before when there is one.
    std::vector<std::string> own = ownDirectories();
    if (!own.empty()) {
      dir = own.front();
    } else {
      std::string pattern = sharedDirectory() + ".XXXXXX";
      if (mkdtemp(pattern.data()) == nullptr) {
        error = why + ", and cannot create a directory of its own: " + std::strerror(errno);
        return false;
      }
      dir = pattern;
      if (!privateDirectory(dir, false, error)) return false;
    }
    warning = why + "; the socket is in " + dir + " instead";
  }
  std::string path = dir + kSocketName;
  sockaddr_un addr;
  if (!socketAddress(path, addr) || dir.size() >= sizeof listeningDirectory) {
    error = "socket path too long: " + path;
    return false;
  }
  switch (socketState(path)) {
    case SocketState::Live: error = "another kernel answers at " + path; return false;
    case SocketState::Refusing: unlink(path.c_str()); break;  // left by a kernel that died
    case SocketState::Absent: break;
  }
  listen_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listen_ < 0) {
    error = std::string("cannot make a socket: ") + std::strerror(errno);
    return false;
  }
  if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_, 4) != 0) {
    error = "cannot listen on " + path + ": " + std::strerror(errno);
    close(listen_);
    listen_ = -1;
    return false;
  }
  chmod(path.c_str(), 0600);
  std::memcpy(listeningPath, path.c_str(), path.size() + 1);
  std::memcpy(listeningDirectory, dir.c_str(), dir.size() + 1);
  listening = 1;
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

int ApiServer::timeoutMs() const {
  int64_t now = clock_();
  int64_t first = -1;
  for (const auto& c : connections_)
    if (!c.calling && (first < 0 || c.due < first)) first = std::max<int64_t>(c.due, now);
  return first < 0 ? -1 : static_cast<int>(first - now);
}

void ApiServer::drop(size_t i) {
  close(connections_[i].fd);
  connections_.erase(connections_.begin() + static_cast<long>(i));
}

std::optional<ApiRequest> ApiServer::service() {
  if (listen_ < 0) return std::nullopt;
  const int64_t now = clock_();
  for (;;) {
    int fd = accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) break;
    ucred peer{};
    socklen_t len = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != getuid()) {
      close(fd);  // another user's
      continue;
    }
    if (connections_.size() >= kMaxConnections) {
      sendAll(fd, header("BUSY", 0));
      close(fd);
      continue;
    }
    connections_.push_back({fd, now + kApiHeaderDeadlineMs, {}, false});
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
    bool gone = n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
    bool late = now >= c.due;
    size_t eol = c.in.find('\n');
    if (eol == std::string::npos) {
      if (gone || late || c.in.size() > kMaxHeader) {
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
    if (!ok || c.in.size() > eol + 1 + length) {
      sendAll(c.fd, header("ERROR", 0));
      drop(i);
      continue;
    }
    if (c.in.size() < eol + 1 + length) {
      if (gone || late) {
        if (!gone) sendAll(c.fd, header("ERROR", 0));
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
  int fd = -1;
  for (const std::string& path : socketCandidates())
    if ((fd = connectTo(path, false)) >= 0) break;
  if (fd < 0) return std::nullopt;
  // A kernel with every slot taken answers BUSY and closes at once, maybe
  // before the request is sent: its answer is read all the same.
  sendAll(fd, header(kind, text.size()) + text);
  std::string in;
  char buf[1024];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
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
  if (eol == std::string::npos || !parseHeader(in.substr(0, eol), word, length) ||
      in.size() != eol + 1 + length)
    return std::nullopt;
  return ApiAnswer{word, in.substr(eol + 1)};
}

}  // namespace qv
