"""The network of scenarios/paths.json as the tests see it: each node's key,
version, path, full address and IPv6 address, computed here independently of
the tool (hashlib SHA-512 and a few lines of key base32)."""

import hashlib
import json
from dataclasses import dataclass
from pathlib import Path

PATHS = Path(__file__).resolve().parent / "scenarios" / "paths.json"
ALPHABET = "0123456789bcdfghjklmnpqrstuvwxyz"


def key_bytes(text):
    """The 32 bytes of a key text (52 base32 characters, least-significant first, and .k)."""
    n = sum(ALPHABET.index(c) << (5 * i) for i, c in enumerate(text[:52]))
    return n.to_bytes(32, "little")


def ip6_of(key):
    digest = hashlib.sha512(hashlib.sha512(key).digest()).digest()[:16].hex()
    return ":".join(digest[i:i + 4] for i in range(0, 32, 4))


@dataclass
class Node:
    name: str
    key: str
    version: int
    path: str

    @property
    def address(self):
        return f"v{self.version}.{self.path}.{self.key}"

    @property
    def ip6(self):
        return ip6_of(key_bytes(self.key))

    @property
    def ip6_hex(self):
        return self.ip6.replace(":", "")

    @property
    def label_bytes(self):
        return bytes.fromhex(self.path.replace(".", ""))


_scenario = json.loads(PATHS.read_text())
NODES = {n["name"]: Node(n["name"], n["key"], n["version"], n["path"]) for n in _scenario["nodes"]}
SELF_IP6 = ip6_of(key_bytes(_scenario["self"]["key"]))
# A valid key whose address lies outside fc00::/8.
NON_FC_KEY = "umg9qb5608bdvhggkbltf5806bd8mnjd15100mfrdf2bxl9plxl0.k"


def scenario_with(tmpdir, **extra):
    """paths.json with top-level entries added or replaced, written into `tmpdir`."""
    data = dict(_scenario)
    data.update(extra)
    path = Path(tmpdir) / "scenario.json"
    path.write_text(json.dumps(data))
    return str(path)
