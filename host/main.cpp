// qvrt / qvrts: the kernel on the virtual PC, headless or in the terminal.
#include <cstdio>
#include <cstring>

#include "kernel/resident/edition.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("usage: %s [--headless] [options] [--] [PROGRAM [ARGS...]]\n", argv[0]);
      return 0;
    }
  }
  return 0;
}
