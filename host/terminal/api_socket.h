// The local socket of a resident terminal kernel, through which other
// programs of the same user find it (the installation test) and call the
// BASIC program (the pop-up interface). The protocol is in docs/popup-api.md.
//
// Request:  "QVAPI " KIND " " LENGTH "\n" then LENGTH bytes
//           KIND is PROBE (length 0), CALL (synchronous) or QUEUE (queued).
// Answer:   "QVAPI " AX " " LENGTH "\n" then LENGTH bytes
//           AX in four hexadecimal digits (4F4B: served, with the result);
//           "qvtk" for a PROBE; ERROR for a refused request; BUSY when
//           every connection slot is taken.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv {

inline constexpr size_t kApiMaxText = 4000;  // bytes of a call's text or result

inline constexpr int kApiHeaderDeadlineMs = 2000;  // a connection's time to send its request

// The socket's path: $XDG_RUNTIME_DIR/quorvale/kernel.sock, else
// TMP/quorvale-UID/kernel.sock (TMP is $TMPDIR or /tmp), in a directory only
// the user may enter. When another user holds TMP/quorvale-UID, the kernel
// listens in a directory of its own, TMP/quorvale-UID.XXXXXX, and clients
// look there.
std::string apiSocketPath();

// A steady clock in milliseconds (the server's deadlines).
using ApiClock = std::function<int64_t()>;

struct ApiRequest {
  int connection = -1;
  bool queued = false;
  std::string text;
};

class ApiServer {
 public:
  explicit ApiServer(ApiClock clock = {});
  ~ApiServer();
  ApiServer(const ApiServer&) = delete;
  ApiServer& operator=(const ApiServer&) = delete;
  // Listens, replacing only a socket that refuses connections (one left by a
  // kernel that died). `warning` tells of a directory of its own taken
  // because the shared one is not private.
  bool listen(std::string& error, std::string& warning);
  // File descriptors to wait on.
  std::vector<int> fds() const;
  // Milliseconds until the first connection's request is due; -1 for none.
  int timeoutMs() const;
  // Accepts, reads and answers probes, answers BUSY when every slot is taken
  // and ends connections whose request is late; returns a call when one is
  // complete.
  std::optional<ApiRequest> service();
  void answer(const ApiRequest& request, uint16_t ax, const std::string& result);

 private:
  struct Connection {
    int fd;
    int64_t due;  // when its whole request must be in
    std::string in;
    bool calling = false;  // its call is being served; nothing more is read
  };
  void drop(size_t i);
  ApiClock clock_;
  int listen_ = -1;
  std::vector<Connection> connections_;
};

// Removes the socket this process listens on and its directory (when
// empty); async-signal-safe, for the signals that end qvrt.
void removeApiSocket();

struct ApiAnswer {
  std::string ax;  // "4F4B", "0000", "qvtk", "BUSY", "ERROR"
  std::string result;
};

// One request to the resident kernel; nothing when none answers.
std::optional<ApiAnswer> apiRequest(const std::string& kind, const std::string& text);

}  // namespace qv
