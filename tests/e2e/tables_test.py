"""peers show and session show against morlen-sim: whole tables, paging, strict reads."""

import json
import tempfile
import unittest
from pathlib import Path

from harness import Sim, main, run

SCENARIO = str(Path(__file__).resolve().parent / "scenarios" / "tables.json")

# The keys of tables.json and their IPv6 addresses (tests/vectors).
K_A = "23hswzdrzsz2whuw51kuhhjuzydj25dhnsjppxb95fhyy7r65b51.k"
K_B = "umg9qb5608bdvhggkbltf5806bd8mnjd15100mfrdf2bxl9plxl0.k"
K_C = "0000000000000000000000000000000000000000000000000000.k"
K_D = "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz1.k"
K_E = "wy9ddtvyyuckt7vgxpv99bdx743zc5yb7yvuh46syycxm9rvjtq0.k"
K_F = "y7f8jjycjptf2hd0nmxs0ksyq4p8m47dvrcpr8h9z9wfxywk2t50.k"
IP_A = "fc10:f83f:fed2:e22f:3c77:a654:0d54:2373"
IP_B = "6e42:a579:1231:3ec9:f40f:497c:af57:4808"
IP_C = "6d78:a62a:9362:b617:001a:cb6d:280a:d5ba"
IP_D = "8fd5:4ed5:698e:70ec:97e4:31d6:da6a:14fe"
IP_E = "fc98:dc1d:a84e:4fbd:55a2:ec90:6409:c499"
IP_F = "b9fd:ae55:955c:8b49:11e1:8c60:1051:d5ca"

# Column widths: lladdr 24 ("udp [2001:db8::17]:46337"; "eth0 ü" is 6
# characters, 7 bytes), address 78 (63 with ip6; alike in all rows), state 12,
# receive rate 17, send rate 11. A row without remarks ends unpadded.
# Peers come in the daemon's order.
PEERS = [
    ("udp 192.0.2.10:46337    ", "v21.0000.0000.0000.0013.", K_A, IP_A,
     ' ESTABLISHED  in 1203kb/s       out 977kb/s "zoë"'),
    ("eth0 ü                  ", "v20.0000.0000.0000.0019.", K_B, IP_B,
     ' UNRESPONSIVE in 0kb/s          out 3kb/s   DUP 4 LOS -3 OOR 2 "bob"'),
    ("udp [2001:db8::17]:46337", "v22.0000.0000.0000.0017.", K_C, IP_C,
     " ESTABLISHED  in 88kb/s         out 64kb/s"),
    ("udp 198.51.100.4:54321  ", "v21.0000.0000.0260.0027.", K_D, IP_D,
     " ESTABLISHED  in 15kb/s         out 9kb/s"),
    ("x                       ", "v18.0000.0000.0000.0001.", K_F, IP_F,
     " ESTABLISHED  in 4294967295kb/s out 0kb/s   LOS 7"),
]

# Sorted by the address after its first dot (label, then key); widths: state
# 12, handle 10, send handle 5, metric 17 ("SM_INCOMING+65535").
SESSIONS = [
    ("v18.0000.0000.0000.0001.", K_F, IP_F, " ESTABLISHED  1          2     UNKNOWN+0"),
    ("v21.0000.0000.0000.0013.", K_A, IP_A, " ESTABLISHED  3601       82011 IC_PEER+1"),
    ("v22.0000.0000.0000.0017.", K_C, IP_C, " HANDSHAKE    7          12    DEAD_LINK         OOR 7"),
    ("v20.0000.0000.0000.0019.", K_B, IP_B,
     " UNRESPONSIVE 4294967295 0     DEAD_LINK         DUP 2 LOS 1"),
    ("v21.0000.0001.3c5a.8015.", K_E, IP_E, " ESTABLISHED  3604       4021  SM_INCOMING+65535"),
]


def peers_table(ip6):
    return "".join(f"{ll} {prefix}{ip if ip6 else key}{rest}\n"
                   for ll, prefix, key, ip, rest in PEERS)


def sessions_table(ip6):
    return "".join(f"{prefix}{ip if ip6 else key}{rest}\n" for prefix, key, ip, rest in SESSIONS)


def patch(function, page_or_handle, body):
    """A morlen-sim fault rule patching one page (or one handle's) answer."""
    key = "handle" if function == "SessionManager_sessionStats" else "page"
    return {"faults": {function: {"when": {key: page_or_handle}, "patch": body}}}


class Tables(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.written = 0

    def sim(self, faults=None):
        """The tables scenario, with `faults` (scenario keys) added."""
        if faults is None:
            return Sim(SCENARIO)
        scenario = json.loads(Path(SCENARIO).read_text())
        scenario.update(faults)
        self.written += 1
        path = Path(self.tmp.name) / f"scenario{self.written}.json"
        path.write_text(json.dumps(scenario))
        return Sim(str(path))

    def tearDown(self):
        self.tmp.cleanup()

    def pages(self, sim, function):
        return [c["args"].get("page") for c in sim.calls() if c["q"] == function]

    def test_whole_tables_over_several_pages(self):
        with self.sim() as s:
            for args, expected in [
                (["peers", "show"], peers_table(False)),
                (["peers"], peers_table(False)),
                (["peers", "show", "--ip6"], peers_table(True)),
                (["session", "show"], sessions_table(False)),
                (["session"], sessions_table(False)),
                (["session", "show", "--ip6"], sessions_table(True)),
            ]:
                with self.subTest(args=args):
                    r = run(s.args(*args))
                    self.assertEqual((r.status, r.err), (0, ""))
                    self.assertEqual(r.out, expected)
            # Three pages each (page size 2), one statistics call per handle.
            self.assertEqual(self.pages(s, "InterfaceController_peerStats"), [0, 1, 2] * 3)
            self.assertEqual(self.pages(s, "SessionManager_getHandles"), [0, 1, 2] * 3)
            handles = [c["args"]["handle"] for c in s.calls()
                       if c["q"] == "SessionManager_sessionStats"]
            self.assertEqual(handles, [3601, 4294967295, 7, 3604, 1] * 3)

    def test_options_from_the_default_file_or_plain_calls(self):
        # Without -a or -p the tables come from the daemon named in
        # ~/.morlenadmin. With them, a password given on the command line is
        # dropped and every call goes out unauthenticated.
        with self.sim() as s, tempfile.TemporaryDirectory() as home:
            (Path(home) / ".morlenadmin").write_text(json.dumps({"addr": s.host, "port": s.port}))
            for args, expected in [(["peers"], peers_table(False)),
                                   (["session"], sessions_table(False))]:
                with self.subTest(args=args):
                    r = run(args, home=home)
                    self.assertEqual((r.status, r.err, r.out), (0, "", expected))
            before = len(s.calls())
            r = run(s.args("-P", "pw", "peers"), home=home)
            self.assertEqual((r.status, r.err, r.out), (0, "", peers_table(False)))
            self.assertEqual([c["q"] for c in s.calls()[before:] if c["auth"]], [])

    def test_more_of_any_value_asks_for_the_next_page(self):
        rules = [{"when": {"page": 1}, "patch": {"more": "no"}},
                 {"when": {"page": 2}, "patch": {"more": 0}}]
        faults = {"faults": {"InterfaceController_peerStats": rules,
                             "SessionManager_getHandles": rules}}
        with self.sim(faults) as s:
            r = run(s.args("peers"))
            self.assertEqual((r.status, r.out), (0, peers_table(False)))
            r = run(s.args("session"))
            self.assertEqual((r.status, r.out), (0, sessions_table(False)))
            self.assertEqual(self.pages(s, "InterfaceController_peerStats"), [0, 1, 2, 3])
            self.assertEqual(self.pages(s, "SessionManager_getHandles"), [0, 1, 2, 3])

    def test_a_list_that_never_ends_is_refused(self):
        # A daemon that marks every page as having more would keep the command
        # paging forever; the tool stops after 10000 pages.
        faults = {"faults": {
            "InterfaceController_peerStats": {"patch": {"peers": [], "more": 1}},
            "SessionManager_getHandles": {"patch": {"handles": [], "more": 1}},
        }}
        with self.sim(faults) as s:
            for args, function in ((["peers"], "InterfaceController_peerStats"),
                                   (["session"], "SessionManager_getHandles")):
                with self.subTest(args=args):
                    r = run(s.args(*args), timeout=240)
                    self.assertEqual((r.status, r.out), (1, ""))
                    self.assertEqual(
                        r.err, f"vevivivuve: {function} still had more after 10000 pages\n")
            self.assertEqual(len(self.pages(s, "InterfaceController_peerStats")), 10000)

    def test_a_list_of_full_pages_stops_at_its_byte_limit(self):
        # Full datagrams of small entries with "more" every time: the tool
        # stops once the answers of a list pass its byte limit, long before
        # 10000 pages (16 MiB: about 300 pages of peers, 550 of handles; the
        # catalogue's 1 MiB: about 35 pages).
        peer = {"addr": "v1.0000.0000.0000.0001." + K_A, "duplicates": 0, "lladdr": "l",
                "lostPackets": 0, "receivedOutOfRange": 0, "recvKbps": 1, "sendKbps": 1,
                "state": "ESTABLISHED"}
        cases = [
            (["peers"], "InterfaceController_peerStats", {"peers": [peer] * 300, "more": 1},
             "InterfaceController_peerStats still had more after 16 MiB"),
            (["session"], "SessionManager_getHandles", {"handles": [7] * 10000, "more": 1},
             "SessionManager_getHandles still had more after 16 MiB"),
            (["peers"], "Admin_availableFunctions",
             {"availableFunctions": {f"F{i:04}": {} for i in range(3000)}},
             "Encoding error: Admin_availableFunctions still had more after 1 MiB"),
        ]
        for args, function, body, message in cases:
            faults = {"faults": {function: {"patch": body}}}
            with self.subTest(function=function), self.sim(faults) as s:
                r = run(s.args(*args), timeout=240)
                self.assertEqual((r.status, r.out, r.err), (1, "", f"vevivivuve: {message}\n"))
                self.assertLess(len(self.pages(s, function)), 600)
                self.assertNotIn("SessionManager_sessionStats", s.functions_called())

    def test_session_records_stop_at_the_byte_limit(self):
        # Each session takes a call of its own: a daemon that hands out many
        # handles, each with a full datagram of statistics, is stopped once
        # those answers pass 16 MiB (about 280 of these), not held in memory.
        # The handles' own answers (about 10 MB in the second case, under
        # their own 16 MiB) do not count against it.
        handles = {"patch": {"handles": [3601] * 400, "more": None}}
        for name, handle_rules in [
                ("one page of handles", handles),
                ("after 150 full pages", [{"when": {"page": 150}, **handles},
                                          {"mode": "huge",
                                           "patch": {"handles": [], "more": 1}}])]:
            faults = {"faults": {
                "SessionManager_getHandles": handle_rules,
                "SessionManager_sessionStats": {"patch": {"state": "x" * 60000}},
            }}
            with self.subTest(name), self.sim(faults) as s:
                r = run(s.args("session"), timeout=120)
                self.assertEqual(
                    (r.status, r.out, r.err),
                    (1, "",
                     "vevivivuve: SessionManager_sessionStats still had more after 16 MiB\n"))
                self.assertIn(s.functions_called().count("SessionManager_sessionStats"),
                              range(270, 290))

    def test_nothing_to_show(self):
        faults = {"faults": {
            "InterfaceController_peerStats": {"patch": {"peers": [], "more": None}},
            "SessionManager_getHandles": {"patch": {"handles": [], "more": None}},
        }}
        with self.sim(faults) as s:
            for args in (["peers"], ["session"]):
                r = run(s.args(*args))
                self.assertEqual((r.status, r.out, r.err), (0, "", ""))
            self.assertNotIn("SessionManager_sessionStats", s.functions_called())

    def test_a_bad_later_page_prints_nothing(self):
        good = {"addr": "v1.0000.0000.0000.0001." + K_A, "duplicates": 0, "lladdr": "l",
                "lostPackets": 0, "receivedOutOfRange": 0, "recvKbps": 1, "sendKbps": 1,
                "state": "ESTABLISHED"}
        cases = [
            # (page, patch, extra args, message)
            (1, {"peers": None}, [], "Missing entry peers"),
            (2, {"peers": 5}, [], "Incorrect type"),
            (2, {"peers": [good, 7]}, [], "Incorrect type"),
            (1, {"peers": [{**good, "recvKbps": -1}]}, [], "Number out of range"),
            (2, {"peers": [{**good, "user": 1}]}, [], "Incorrect type"),
            # The first absent key in reading order is named.
            (2, {"peers": [{k: v for k, v in good.items() if k not in ("state", "lladdr")}]}, [],
             "Missing entry lladdr"),
            (2, {"peers": [{k: v for k, v in good.items() if k != "lostPackets"}]}, [],
             "Missing entry lostPackets"),
            (2, {"peers": [{**good, "lladdr": {"hex": "61ff"}}]}, [],
             "Unable to parse as utf8\n - invalid utf-8 sequence starting at byte 1"),
            (1, {"peers": [{**good, "addr": "v1.0000.0000.0000.0001.abc"}]}, ["--ip6"],
             'invalid key format: missing ".k" suffix'),
        ]
        for page, body, extra, message in cases:
            with self.subTest(body=body), \
                    self.sim(patch("InterfaceController_peerStats", page, body)) as s:
                r = run(s.args("peers", "show", *extra))
                self.assertEqual((r.status, r.out), (1, ""))
                self.assertEqual(r.err, f"vevivivuve: {message}\n")
                # Paging stops at the failure.
                self.assertEqual(self.pages(s, "InterfaceController_peerStats"),
                                 list(range(page + 1)))

    def test_a_bad_session_prints_nothing(self):
        cases = [
            (patch("SessionManager_getHandles", 1, {"handles": [1, -1]}), "Number out of range"),
            (patch("SessionManager_getHandles", 0, {"handles": None}), "Missing entry handles"),
            (patch("SessionManager_getHandles", 2, {"handles": ["1"]}), "Incorrect type"),
            (patch("SessionManager_sessionStats", 7, {"sendHandle": None}),
             "Missing entry sendHandle"),
            (patch("SessionManager_sessionStats", 1, {"metric": None, "state": None}),
             "Missing entry metric"),
            (patch("SessionManager_sessionStats", 3604, {"handle": 4294967296}),
             "Number out of range"),
            ({"faults": {"SessionManager_sessionStats": {"when": {"handle": 7},
                                                          "mode": "error:no such session"}}},
             "Remote call error: no such session"),
        ]
        for faults, message in cases:
            with self.subTest(message=message), self.sim(faults) as s:
                r = run(s.args("session", "show"))
                self.assertEqual((r.status, r.out), (1, ""))
                self.assertEqual(r.err, f"vevivivuve: {message}\n")
                if "handles" in json.dumps(faults):
                    # A bad handle list ends the command before any statistics call.
                    self.assertNotIn("SessionManager_sessionStats", s.functions_called())

    def test_ip6_failure_of_a_session_prints_nothing(self):
        faults = patch("SessionManager_sessionStats", 3604, {"addr": "v21.abc.k"})
        with self.sim(faults) as s:
            r = run(s.args("session", "show"))
            self.assertEqual(r.status, 0)
            # Without ip6 the address is shown as received; it sorts by "abc.k".
            # 9 characters padded to the column's 78.
            self.assertTrue(r.out.endswith("v21.abc.k" + " " * 69 + " ESTABLISHED  3604       "
                                           "4021  SM_INCOMING+65535\n"), r.out)
            r = run(s.args("session", "show", "--ip6"))
            self.assertEqual((r.status, r.out), (1, ""))
            self.assertEqual(r.err, "vevivivuve: invalid key format: invalid length at 2\n")


if __name__ == "__main__":
    main()
