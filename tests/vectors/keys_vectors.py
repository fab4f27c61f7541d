#!/usr/bin/env python3
"""Known key vectors for src/keys and src/tool/commands/util tests.

Computed without libsodium: hashlib's SHA-512, a few lines of base32 in the
key alphabet (least-significant bits first) and X25519 from the
`cryptography` package (OpenSSL). Run it and paste the output into the tests.
"""
import hashlib

from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat

ALPHABET = "0123456789bcdfghjklmnpqrstuvwxyz"


def base32(data: bytes) -> str:
    n = int.from_bytes(data, "little")
    count = (len(data) * 8 + 4) // 5
    return "".join(ALPHABET[(n >> (5 * i)) & 31] for i in range(count))


def ip6(data: bytes) -> str:
    d = hashlib.sha512(hashlib.sha512(data).digest()).digest()[:16].hex()
    return ":".join(d[i:i + 4] for i in range(0, 32, 4))


def public_of(private: bytes) -> bytes:
    key = X25519PrivateKey.from_private_bytes(private)
    return key.public_key().public_bytes(Encoding.Raw, PublicFormat.Raw)


def seeded(label: str, i: int) -> bytes:
    return hashlib.sha256(f"{label}-{i}".encode()).digest()


print("// base32 round trips: hex bytes -> text")
for data in [b"", b"\x01", b"\xff", b"\x00\x01", b"\x12\x34\x56", b"\xff" * 5,
             bytes(range(1, 11))]:
    print(f'{{"{data.hex()}", "{base32(data)}"}},')

print("// public keys: key text -> ip6 text (first fc one, then two others)")
i = 0
while ip6(seeded("pub", i))[:2] != "fc":
    i += 1
for key in [seeded("pub", i), seeded("pub", 0), bytes(32), b"\xff" * 32]:
    print(f'{{"{base32(key)}.k", "{ip6(key)}"}},')

print("// private -> public key text -> ip6 text")
i = 0
while ip6(public_of(seeded("priv", i)))[:2] != "fc":
    i += 1
for private in [seeded("priv", i), seeded("priv", 0), bytes(32), b"\xff" * 32]:
    public = public_of(private)
    print(f'{{"{private.hex()}", "{base32(public)}.k", "{ip6(public)}"}},')
