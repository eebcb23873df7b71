#include "host/terminal/user_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

namespace qv {
namespace {

// A terminal that a program before left non-blocking fills up: every byte
// still reaches it, in order, once it takes them.
TEST(UserTerminal, AFullNonBlockingTerminalGetsEveryByte) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
  std::string bytes;
  for (int i = 0; i < (1 << 20); ++i) bytes.push_back(static_cast<char>(i * 7 % 251));

  std::fflush(stdout);
  const int saved = dup(1);
  dup2(slave, 1);
  close(slave);
  std::string got;
  std::thread reader([&] {
    char buffer[4096];
    for (;;) {
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;  // every end of the terminal closed
      got.append(buffer, static_cast<size_t>(n));
      if (got.size() % (64 << 10) < sizeof buffer) usleep(1000);  // a slow terminal
    }
  });
  UserTerminal().write(bytes);
  dup2(saved, 1);
  close(saved);
  reader.join();
  close(master);
  EXPECT_EQ(got.size(), bytes.size());
  EXPECT_TRUE(got == bytes);
}

}  // namespace
}  // namespace qv
