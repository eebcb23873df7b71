// The call socket: connections late with their request, a server with every
// slot taken, a second kernel meeting a live or a dead socket, the directory
// of its own when the shared one is another user's. The server is driven by
// hand with a clock of the test's own; raw connections stand for callers.
// Label: threads
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/terminal/api_socket.h"
#include "tests/unit/temporary_drive.h"

namespace qv::test {
namespace {

// An environment variable set (or unset) for one test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

int connectRaw(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
  return fd;
}

void sendRaw(int fd, const std::string& bytes) {
  ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(bytes.size()));
}

// What the server has sent so far, and whether it has closed the connection
// (the server acts at once inside service(), so nothing is waited for).
struct Received {
  std::string bytes;
  bool closed = false;
};
Received received(int fd) {
  Received r;
  char buf[256];
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      r.bytes.append(buf, static_cast<size_t>(n));
      continue;
    }
    r.closed = n == 0;
    return r;
  }
}

// What `server` answers a probe on a new connection to `path`.
std::string probe(ApiServer& server, const std::string& path) {
  int fd = connectRaw(path);
  sendRaw(fd, "QVAPI PROBE 0\n");
  EXPECT_FALSE(server.service());
  std::string answer = received(fd).bytes;
  ::close(fd);
  return answer;
}

// XDG_RUNTIME_DIR and TMPDIR in a directory of the test's own.
class ApiSocket : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::mkdir(run.c_str(), 0700), 0); }

  TemporaryDrive temporary{"qv-api"};
  std::string run = temporary / "run";
  ScopedEnv runtime{"XDG_RUNTIME_DIR", run.c_str()};
  ScopedEnv tmp{"TMPDIR", temporary.path().c_str()};
  int64_t now = 1000;
  ApiClock clock = [this] { return now; };
};

TEST_F(ApiSocket, LateRequestsAreEndedAndAFullServerAnswersBusy) {
  ApiServer server(clock);
  std::string error, warning;
  ASSERT_TRUE(server.listen(error, warning)) << error;
  EXPECT_EQ(warning, "");
  const std::string path = apiSocketPath();
  EXPECT_EQ(server.timeoutMs(), -1);

  // Eight callers that never finish their header take every slot.
  std::vector<int> slow;
  for (int i = 0; i < 8; ++i) {
    slow.push_back(connectRaw(path));
    sendRaw(slow.back(), "QVAPI CA");
    EXPECT_FALSE(server.service());
  }
  int ninth = connectRaw(path);
  EXPECT_FALSE(server.service());
  Received busy = received(ninth);
  EXPECT_EQ(busy.bytes, "QVAPI BUSY 0\n");
  EXPECT_TRUE(busy.closed);
  ::close(ninth);

  // Their deadline is what the host waits for; just before it nothing ends.
  EXPECT_EQ(server.timeoutMs(), kApiHeaderDeadlineMs);
  now += kApiHeaderDeadlineMs - 1;
  EXPECT_EQ(server.timeoutMs(), 1);
  EXPECT_FALSE(server.service());
  EXPECT_FALSE(received(slow[0]).closed);
  now += 1;
  EXPECT_FALSE(server.service());
  for (int fd : slow) {
    Received r = received(fd);
    EXPECT_EQ(r.bytes, "QVAPI ERROR 0\n");
    EXPECT_TRUE(r.closed);
    ::close(fd);
  }
  EXPECT_EQ(server.timeoutMs(), -1);

  // The slots are free again: a probe and a call are served, and a call
  // being served has no deadline.
  EXPECT_EQ(probe(server, path), "QVAPI qvtk 0\n");
  int call = connectRaw(path);
  sendRaw(call, "QVAPI CALL 2\nhi");
  std::optional<ApiRequest> request = server.service();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->text, "hi");
  now += 10 * kApiHeaderDeadlineMs;
  EXPECT_EQ(server.timeoutMs(), -1);
  EXPECT_FALSE(server.service());
  server.answer(*request, 0x4F4B, "ok");
  EXPECT_EQ(received(call).bytes, "QVAPI 4F4B 2\nok");
  ::close(call);
}

// The client's side of a full server: the caller is told BUSY, not that no
// kernel is resident.
TEST_F(ApiSocket, TheClientHearsBusy) {
  ApiServer server(clock);
  std::string error, warning;
  ASSERT_TRUE(server.listen(error, warning)) << error;
  std::vector<int> slow;
  for (int i = 0; i < 8; ++i) {
    slow.push_back(connectRaw(apiSocketPath()));
    server.service();
  }
  std::atomic<bool> done = false;
  std::thread kernel([&] {
    std::vector<int> fds = server.fds();
    while (!done) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 10) > 0) server.service();
    }
  });
  std::optional<ApiAnswer> answer = apiRequest("CALL", "hello");
  done = true;
  kernel.join();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->ax, "BUSY");
  for (int fd : slow) ::close(fd);
}

TEST_F(ApiSocket, ASecondServerReplacesOnlyASocketThatRefusesConnections) {
  std::string path;
  {
    ApiServer first(clock);
    std::string error, warning;
    ASSERT_TRUE(first.listen(error, warning)) << error;
    path = apiSocketPath();

    // A kernel slow to answer is still there: its socket stays.
    ApiServer second(clock);
    EXPECT_FALSE(second.listen(error, warning));
    EXPECT_NE(error.find("another kernel answers at " + path), std::string::npos) << error;
    EXPECT_EQ(probe(first, path), "QVAPI qvtk 0\n");
  }
  // The first one's end took its socket and directory with it.
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(run + "/quorvale"));

  // A socket left by a kernel that died refuses connections: it is replaced.
  ASSERT_EQ(::mkdir((run + "/quorvale").c_str(), 0700), 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(::bind(dead, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(dead);
  ApiServer third(clock);
  std::string error, warning;
  ASSERT_TRUE(third.listen(error, warning)) << error;
  EXPECT_EQ(probe(third, path), "QVAPI qvtk 0\n");
}

// Without XDG_RUNTIME_DIR the shared name may be taken by another user (or
// be open to others): the server warns and listens in a directory of its
// own, where clients find it.
TEST_F(ApiSocket, ASharedDirectoryNotOursGivesADirectoryOfOurOwn) {
  ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
  const std::string shared = temporary / ("quorvale-" + std::to_string(::getuid()));
  ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0);
  }
  std::string own;
  {
    ApiServer server(clock);
    std::string error, warning;
    ASSERT_TRUE(server.listen(error, warning)) << error;
    EXPECT_NE(warning.find(shared + " is not a private directory"), std::string::npos) << warning;
    const std::string path = apiSocketPath();
    own = std::filesystem::path(path).parent_path();
    EXPECT_EQ(own.rfind(shared + ".", 0), 0u) << path;
    EXPECT_NE(warning.find(own), std::string::npos) << warning;
    struct stat st {};
    ASSERT_EQ(::lstat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());

    EXPECT_EQ(probe(server, path), "QVAPI qvtk 0\n");
    EXPECT_TRUE(std::filesystem::is_empty(shared));
  }
  EXPECT_FALSE(std::filesystem::exists(own));
}

}  // namespace
}  // namespace qv::test
