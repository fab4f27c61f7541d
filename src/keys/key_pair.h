// Generation of a node identity whose address is valid.
#pragma once

#include "keys/address_digest.h"
#include "keys/private_key.h"
#include "keys/public_key.h"

namespace vvv {

struct KeyPair {
  PublicKey public_key;
  PrivateKey private_key;
  // SHA-512(SHA-512(public_key)); its first 16 bytes are the address and
  // its first byte is 0xFC.
  AddressDigest digest;
};

// Makes random Curve25519 key pairs until one's address digest begins with
// 0xFC (256 rounds on average, no limit); every rejected private key is
// zeroed. Requires sodium_ready() to have returned true.
KeyPair generate_key_pair();

}  // namespace vvv
