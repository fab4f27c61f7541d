#include "keys/sodium.h"

#include <sodium.h>

namespace vvv {

bool sodium_ready() {
  // sodium_init() returns 1 when already initialised, -1 on failure.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace vvv
