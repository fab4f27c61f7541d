// Known keys for the tests of this folder and of the key commands, computed
// independently of this code by tests/vectors/keys_vectors.py (Python
// hashlib SHA-512, its own base32, X25519 from OpenSSL).
#pragma once

#include <string_view>

namespace vvv::test_vectors {

struct KeyIp6 {
  std::string_view key;
  std::string_view ip6;
};

// The first key's address begins with fc; the others' do not.
inline constexpr KeyIp6 kKeys[] = {
    {"23hswzdrzsz2whuw51kuhhjuzydj25dhnsjppxb95fhyy7r65b51.k",
     "fc10:f83f:fed2:e22f:3c77:a654:0d54:2373"},
    {"umg9qb5608bdvhggkbltf5806bd8mnjd15100mfrdf2bxl9plxl0.k",
     "6e42:a579:1231:3ec9:f40f:497c:af57:4808"},
    {"0000000000000000000000000000000000000000000000000000.k",
     "6d78:a62a:9362:b617:001a:cb6d:280a:d5ba"},
    {"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz1.k",
     "8fd5:4ed5:698e:70ec:97e4:31d6:da6a:14fe"},
};

struct KeyPairText {
  std::string_view private_hex;
  std::string_view public_key;
  std::string_view ip6;
};

// The first pair's address begins with fc. The last two private keys need
// clamping (all zeros, all ones).
inline constexpr KeyPairText kPairs[] = {
    {"fc477a07c8f36bce182d9796ce54d6f1aaa5b1121024e0c45b1e4ab483a4e3e4",
     "wy9ddtvyyuckt7vgxpv99bdx743zc5yb7yvuh46syycxm9rvjtq0.k",
     "fc98:dc1d:a84e:4fbd:55a2:ec90:6409:c499"},
    {"1febe9225179a11f124bfa43315364a800dec22391ea116a4c9b89bf06ddf69f",
     "y7f8jjycjptf2hd0nmxs0ksyq4p8m47dvrcpr8h9z9wfxywk2t50.k",
     "b9fd:ae55:955c:8b49:11e1:8c60:1051:d5ca"},
    {"0000000000000000000000000000000000000000000000000000000000000000",
     "h9tvrky8fqs6nb05u6czpx6570dyhvmjh5kzd1rxjd6z5dftv1x0.k",
     "a2ce:f303:2678:5e94:f657:5dcc:4e87:8ff8"},
    {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
     "44zu0qw6l2f6zltw0c53p3gnmmqy0vf2k6su9x8ff2375rbpul80.k",
     "0e66:55d4:5db8:da44:9cb0:7af6:1eb0:eb1d"},
};

}  // namespace vvv::test_vectors
