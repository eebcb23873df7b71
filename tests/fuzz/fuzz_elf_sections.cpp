// Any file as a kernel: the section lookup never reads outside it.
#include <cstdint>
#include <span>

#include "linker/elf_sections.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto place = qv::findSection(std::span<const uint8_t>(data, size), ".qvconfig");
  if (place && (place->offset > size || place->size > size - place->offset)) __builtin_trap();
  return 0;
}
