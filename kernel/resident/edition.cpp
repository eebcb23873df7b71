#include "kernel/resident/edition.h"

#ifndef QV_SMALL_EDITION
#error "the edition unit is built once per kernel executable, with QV_SMALL_EDITION set"
#endif

namespace qv {

Edition builtEdition() {
  return QV_SMALL_EDITION ? Edition::Small : Edition::Full;
}

}  // namespace qv
