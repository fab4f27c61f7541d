#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Each seed is a small, valid or nearly valid input that leads the fuzzer into
one branch of a reader: the datagrams are answers as the daemon sends them,
the texts are what users type. Run it again after changing the seeds; the
files are committed.
"""
import hashlib
import shutil
from pathlib import Path

ROOT = Path(__file__).resolve().parent / "corpus"
ALPHABET = "0123456789bcdfghjklmnpqrstuvwxyz"

# A key whose address begins with fc, and one whose address does not.
KEY_FC = "23hswzdrzsz2whuw51kuhhjuzydj25dhnsjppxb95fhyy7r65b51.k"
KEY_OTHER = "umg9qb5608bdvhggkbltf5806bd8mnjd15100mfrdf2bxl9plxl0.k"
LABEL = "0000.0000.0260.0027"
ADDR = f"v21.{LABEL}.{KEY_FC}"


def base32_decode(text: str) -> bytes:
    n = 0
    for i, c in enumerate(text):
        n |= ALPHABET.index(c) << (5 * i)
    return n.to_bytes(len(text) * 5 // 8, "little")


def ip6_bytes(key: bytes) -> bytes:
    return hashlib.sha512(hashlib.sha512(key).digest()).digest()[:16]


def ip6_text(raw: bytes) -> str:
    h = raw.hex()
    return ":".join(h[i:i + 4] for i in range(0, 32, 4))


def ben(v) -> bytes:
    """Canonical bencode of ints, bytes/str, lists and dicts."""
    if isinstance(v, bool):
        raise TypeError(v)
    if isinstance(v, int):
        return b"i%de" % v
    if isinstance(v, str):
        v = v.encode()
    if isinstance(v, bytes):
        return b"%d:%s" % (len(v), v)
    if isinstance(v, list):
        return b"l" + b"".join(ben(x) for x in v) + b"e"
    if isinstance(v, dict):
        items = sorted((k.encode() if isinstance(k, str) else k, x) for k, x in v.items())
        return b"d" + b"".join(ben(k) + ben(x) for k, x in items) + b"e"
    raise TypeError(v)


def peer(i, **extra):
    p = {"addr": f"v21.0000.0000.0000.00{i:02x}.{KEY_FC}", "duplicates": 0, "lladdr": f"10.0.0.{i}:1234",
         "lostPackets": 0, "receivedOutOfRange": 0, "recvKbps": 10 * i, "sendKbps": 5,
         "state": "ESTABLISHED"}
    p.update(extra)
    return p


KEY_FC_RAW = base32_decode(KEY_FC[:52])
KEY_FC_IP6 = ip6_text(ip6_bytes(KEY_FC_RAW))

ANSWERS = {
    "ping": {"q": "pong", "txid": "1234"},
    "error_none": {"error": "NoNe", "txid": "1234"},
    "error_remote": {"error": "no such session", "txid": "1234"},
    "wrong_txid": {"txid": "1235"},
    "int_txid": {"txid": 1234},
    "cookie": {"cookie": "1700000000", "error": "none", "txid": "1234"},
    "functions": {"availableFunctions": {
        "InterfaceController_peerStats": {"page": {"required": 0, "type": "Int"}},
        "SwitchPinger_ping": {"data": {"required": 0, "type": "String"},
                              "path": {"required": 1, "type": "String"},
                              "timeout": {"required": 0, "type": "Int", "default": 5}},
        "Admin_dict": {"d": {"required": -1, "type": "Dict"}, "l": {"required": 7, "type": "List"}},
    }, "more": 1, "txid": "1234"},
    "functions_bad_type": {"availableFunctions": {"F": {"a": {"required": 1, "type": "int"}}},
                           "txid": "1234"},
    "peers": {"more": 1, "peers": [peer(1), peer(2, duplicates=3, lostPackets=-3,
                                                      receivedOutOfRange=7, user="caf\xe9")],
              "txid": "1234"},
    "peers_bad": {"peers": [peer(3, recvKbps=-1), {"addr": "x"}, 5], "txid": "1234"},
    "handles": {"handles": [1, 2, 4294967295], "more": 0, "txid": "1234"},
    "session_stats": {"addr": ADDR, "duplicates": 2, "handle": 1, "lostPackets": 1,
                      "metric": 0xFF710005, "receivedOutOfRange": 7, "sendHandle": 9,
                      "state": "ESTABLISHED", "txid": "1234"},
    "session_by_ip": {"addr": ADDR, "metric": -1, "txid": "1234"},
    "snode_status": {"activeSnode": ADDR, "txid": "1234"},
    "node_info": {"myIp6": KEY_FC_IP6, "txid": "1234"},
    "snode_reply": {"response": {"n": KEY_FC_RAW + bytes.fromhex("0000000002600027") + b"xx",
                                 "np": b"\x01\x15", "recvTime": 1}, "txid": "1234"},
    "snode_reply_zero": {"response": {"n": KEY_FC_RAW + bytes(8), "np": b"\x01\x15",
                                      "recvTime": 1}, "txid": "1234"},
    "router_pong": {"error": "none", "response": {"address": ADDR, "lag": 12, "txid": b"\x01\xfe"},
                    "txid": "1234"},
    "switch_pong_key": {"key": KEY_FC, "ms": 3, "path": "0000.0000.0000.0013", "result": "pong",
                        "version": 21, "data": b"\x01\xfe", "txid": "1234"},
    "switch_pong_lladdr": {"lladdr": "10.0.0.1:1", "rpath": "0000.0000.0000.0001", "snode": ADDR,
                           "ms": 3, "path": "0000.0000.0000.0015", "result": "odd", "txid": "1234"},
    "switch_timeout": {"ms": 1000, "result": "timeout", "txid": "1234"},
}

RAW_BENCODE = [
    b"i0e", b"i-7e", b"i9223372036854775807e", b"i-9223372036854775808e", b"i01e", b"i-0e",
    b"0:", b"4:spam", b"3:ab", b"le", b"de", b"d1:ai1e1:bli2eee", b"d1:bi1e1:ai2ee",
    b"d00001:ai1ee", b"d000:i1ee", b"d:i1ee", b"ld01:ai1eee", b"i1ei2e",
    b"l" * 33 + b"e" * 33, b"l" * 34 + b"e" * 34, b"99999999999999999999:x",
]

TEXTS = [
    b"42", b"-17", b"007", b"-0", b"12abc", b"[]", b"{}", b"[1,\"a\",{\"k\":[]}]",
    b"{\n  \"a\": 1,\n  \"b\": [\n    1,\n    \"x\"\n  ]\n}",
    b"\"ab\\x41\\x22\\x5C\\x7E\\x0A\"", b"\"\\x+A\"", b"\"\\x4", b"\"\\q\"", b"\"open",
    b"// line\n5", b"/* a **/ 1", b"/* c */ [1, /x 2]", b"{\"a\"::1}", b"[1,]", b"[,1]",
    b"{\"a\":1,\"a\":2}", b"[" * 40 + b"]" * 40,
]

CONFIGS = [
    b'{"addr": "127.0.0.1", "port": 11234, "password": "secret"}',
    b'{"anon": true}', b'{"anon": true, "password": "p"}', b'{"addr": null, "port": null}',
    b'{"morlenadminPath": "/x", "extra": [1, {"a": 2}, null, 1.5]}', b'{"port": 65536}',
    b'{"port": "1"}', b'{"port": -0}', b'{"anon": null}', b'{"a": 1, "a": 2}',
    b'{"x": {"y": 1, "y": 2}}', b'{"addr": "\\u00e9\\ud83d\\ude00"}', b"", b"[]", b"{",
    b'{"port":1}\0{"port":2} garbage [[[',
]

PUBLIC_KEYS = [
    KEY_FC, KEY_OTHER, KEY_FC.upper(), "x" + KEY_FC, KEY_FC + " trailing", KEY_FC[:51] + "2.k",
    "0000000000000000000000000000000000000000000000000000.k",
    "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz1.k", "\xe9" * 26 + KEY_FC,
]

KEY_CODECS = [
    "", "0", "01", "1z", "zzz", "zzzz", "bcdfg", "0123456", "01234567", KEY_FC[:52],
    KEY_FC[:52].upper(), KEY_FC[:10] + "a" + KEY_FC[11:52],
    "fc477a07c8f36bce182d9796ce54d6f1aaa5b1121024e0c45b1e4ab483a4e3e4",
    "FC477A07C8F36BCE182D9796CE54D6F1AAA5B1121024E0C45B1E4AB483A4E3E4",
    "fc477a07c8f36bce182d9796ce54d6f1aaa5b1121024e0c45b1e4ab483a4e3eg",
]

KEY_IP6 = [
    KEY_FC, KEY_OTHER, KEY_FC.upper(), ADDR, f"v21.{LABEL}.{KEY_OTHER}", "abc.k", "a.abc.k",
    ".k", "x.k", "nodot", KEY_FC[:51] + "2.k", KEY_FC[:10] + "a" + KEY_FC[11:],
]

LABELS = [
    "0000.0000.0000.0013", "FFFF.0000.0000.0001", "ffff.ffff.ffff.ffff", "0000.0000.0000.0000",
    "000.0000.0000.0013", "00000.0000.0000.0013", " 0000.0000.0000.0013", "0000.0000.0000.0013 ",
]

ADDRESSES = [
    ADDR, f"v0.{LABEL}.{KEY_FC}", f"v007.{LABEL}.{KEY_FC}", f"v65535.FFFF.0000.0000.0001.{KEY_FC}",
    f"v65536.{LABEL}.{KEY_FC}", f"v21.0000.0000.0000.0000.{KEY_FC}", ADDR + " trailing",
    f"v21.{LABEL}.{KEY_FC.upper()}", f"v21.{LABEL}.{KEY_FC[:51]}2.k",
]


# Command lines, their items separated by NUL bytes.
COMMAND_LINES = ["\0".join(items) for items in [
    [], ["--help"], ["-V"], ["help", "route", "get"], ["help", "help"],
    ["-a", "127.0.0.1", "-p", "11234", "-P", "pw", "-c", "cfg", "peers", "show", "-6"],
    ["-p=9", "session"], ["--port=65535", "util", "key2ip6", KEY_FC, KEY_FC],
    ["util", "priv2pub", "--", "-x"], ["util", "keygen"],
    ["ping", "-t", "switch", "-r", "n", "-c", "3", "-l", "64", "-p", "0a0b", "-v", LABEL],
    ["ping", "--type=snode", "--count", "+1", "fc00::1", "-h"], ["ping", "-5"], ["ping", "-v0000.0013"],
    ["route", "get", "fc00::1", "fc00::2", "--from", "session"], ["route", "get", "--", "-a", "-b"],
    ["cexec"], ["cexec", "Core_pid", "--help"], ["cexec", "Foo", "--page=1", "--help"],
    ["cexec", "--", "Foo", "--help"], ["-x", "peers", "-h"], ["peers", "show", "--ip6=true"],
    ["-p", "00000000000000000000009", "peers"], ["ping", "\xff"],
    ["-a=", "ping", "--pattern=", "-vc=3", "x"], ["--help", "--version"], ["-hV"],
    ["cexec", "---"], ["cexec", "--", "Foo", "--", "--x=1"], ["-V", "\xff"],
]]


def write(target: str, seeds):
    folder = ROOT / target
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for i, seed in enumerate(seeds):
        if isinstance(seed, str):
            seed = seed.encode("latin-1")
        (folder / f"seed{i:02d}").write_bytes(seed)


def main():
    answers = [ben(a) for a in ANSWERS.values()]
    write("bencode_decode", RAW_BENCODE + answers[:8])
    write("value_text", TEXTS)
    write("config", CONFIGS)
    write("public_key", PUBLIC_KEYS)
    write("key_codecs", KEY_CODECS)
    write("key_text_to_ip6", KEY_IP6)
    write("routing_label", LABELS)
    write("node_address", ADDRESSES)
    write("daemon_answer", answers + [b"li1ee", b"d4:txid4:1234", b"garbage"])
    write("command_line", COMMAND_LINES)


if __name__ == "__main__":
    main()
