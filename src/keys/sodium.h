// Initialisation of libsodium for the key operations. (The admin protocol
// initialises it on its own for SHA-256; sodium_init may be called any number
// of times.)
#pragma once

namespace vvv {

// Initialises libsodium on the first call (thread-safe) and tells whether it
// is usable. Key-pair generation needs it; the other key operations do not.
bool sodium_ready();

}  // namespace vvv
