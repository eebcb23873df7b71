// The local socket of a resident terminal kernel, through which other
// programs of the same user find it (the installation test) and call the
// BASIC program (the pop-up interface). The protocol is in docs/popup-api.md.
//
// Request:  "QVAPI " KIND " " LENGTH "\n" then LENGTH bytes
//           KIND is PROBE (length 0), CALL (synchronous) or QUEUE (queued).
// Answer:   "QVAPI " AX " " LENGTH "\n" then LENGTH bytes
//           AX in four hexadecimal digits (4F4B: served, with the result);
//           "qvtk" for a PROBE; ERROR for a refused request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

inline constexpr size_t kApiMaxText = 4000;  // bytes of a call's text or result

// The socket's path: $XDG_RUNTIME_DIR/quorvale/kernel.sock, else
// /tmp/quorvale-UID/kernel.sock, in a directory only the user may enter.
std::string apiSocketPath();

struct ApiRequest {
  int connection = -1;
  bool queued = false;
  std::string text;
};

class ApiServer {
 public:
  ~ApiServer();
  bool listen(std::string& error);
  // File descriptors to wait on.
  std::vector<int> fds() const;
  // Accepts, reads and answers probes; returns a call when one is complete.
  std::optional<ApiRequest> service();
  void answer(const ApiRequest& request, uint16_t ax, const std::string& result);

 private:
  struct Connection {
    int fd;
    std::string in;
    bool calling = false;  // its call is being served; nothing more is read
  };
  void drop(size_t i);
  int listen_ = -1;
  std::string path_;
  std::vector<Connection> connections_;
};

struct ApiAnswer {
  std::string ax;  // "4F4B", "0000", "qvtk", "ERROR"
  std::string result;
};

// One request to the resident kernel; nothing when none answers.
std::optional<ApiAnswer> apiRequest(const std::string& kind, const std::string& text);

}  // namespace qv
