/*
 * Draws key pairs in a loop, overwriting the same object each round, until the hash of the public
 * key gives an acceptable address.
 */
#include "keys/key_pair.h"

#include <sodium.h>

namespace vvv {

KeyPair generate_key_pair() {
  KeyPair pair;
  for (;;) {
    crypto_box_curve25519xsalsa20poly1305_keypair(pair.public_key.bytes.data(),
                                                  pair.private_key.mutable_bytes().data());
    pair.digest = address_digest(pair.public_key.bytes);
    // The digest is already stored in the pair, so a returned pair carries the digest of its own
    // public key.
    if (pair.digest[0] == 0xfc) return pair;
    pair.private_key.clear();
  }
}

}  // namespace vvv
