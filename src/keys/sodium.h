// Initialisation of libsodium, shared by everything that uses it.
#pragma once

namespace vvv {

// Initialises libsodium on the first call (thread-safe) and tells whether it
// is usable. Key-pair generation needs it; the other key operations do not.
bool sodium_ready();

}  // namespace vvv
