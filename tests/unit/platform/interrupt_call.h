// Calling an interrupt of a test machine with a few registers set.
#pragma once

#include "kernel/platform/machine.h"

namespace qv::test {

struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, es = 0, ds = 0;
};

inline Registers callInt(Machine& m, uint8_t vector, Regs in) {
  Registers r;
  r.ax = in.ax;
  r.bx = in.bx;
  r.cx = in.cx;
  r.dx = in.dx;
  r.es = in.es;
  r.ds = in.ds;
  m.interrupt(vector, r);
  return r;
}

}  // namespace qv::test
