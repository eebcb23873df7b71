// qvlink: joins a kernel executable and a compiled program into one executable.
#include <cstdio>

int main() {
  std::fprintf(stderr, "qvlink: not built yet\n");
  return 1;
}
