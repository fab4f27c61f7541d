"""A misbehaving daemon, through the real binary against morlen-sim.

Every fault ends in one of two ways: the command copes (a duplicated, late
or largest-size answer) and prints what it prints against a sound daemon, or
it fails with its exact message on stderr, status 1, nothing partial on
stdout for the table commands, and within a bounded time. The bounds are
generous (sanitizer builds start slowly); what they catch is a hang.
"""

import json
import os
import re
import socket
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from harness import BIN, SCENARIOS, Sim, main, run

CONNECT_LINK = "https://morlen.example/doc/admin-tool#connecting"
# Alice of the sample network: a peer, a session, answers router and switch pings.
ALICE = "v21.0000.0000.0000.0013.m8ljvd0swkm9sn37ph97cu1bbfw6z9b737bt1qgxqg1pj8jv5jt0.k"
# The largest UDP payloads over IPv4 and IPv6, which morlen-sim's "huge" sends.
LARGEST_IP4_DATAGRAM = 65507
LARGEST_IP6_DATAGRAM = 65527


def bencoded_size(value):
    """Length of the bencoded form of a value parsed from JSON (ints, texts, lists, dicts)."""
    if isinstance(value, int):
        return len(f"i{value}e")
    if isinstance(value, str):
        n = len(value.encode())
        return len(str(n)) + 1 + n
    if isinstance(value, list):
        return 2 + sum(bencoded_size(v) for v in value)
    return 2 + sum(bencoded_size(k) + bencoded_size(v) for k, v in value.items())


def has_ip6_loopback():
    try:
        with socket.socket(socket.AF_INET6, socket.SOCK_DGRAM) as probe:
            probe.bind(("::1", 0))
        return True
    except OSError:
        return False


class Faults(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.written = 0
        # The sample network without a password: the table commands connect
        # without authentication and every call is answered.
        base = json.loads((SCENARIOS / "sample.json").read_text())
        base.pop("password", None)
        cls.base = base
        with cls.sim() as s:
            cls.reference = {cmd: run(s.args(*cmd.split())) for cmd in ("peers", "session")}
        for r in cls.reference.values():
            assert r.status == 0 and r.out and not r.err, r

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    @classmethod
    def sim(cls, faults=None):
        """The sample network, with morlen-sim fault rules `faults` (by function)."""
        scenario = dict(cls.base)
        if faults:
            scenario["faults"] = faults
        cls.written += 1
        path = Path(cls.tmp.name) / f"scenario{cls.written}.json"
        path.write_text(json.dumps(scenario))
        return Sim(str(path))

    def assert_failed(self, r, err, limit):
        """Status 1, nothing on stdout, `err` (text or compiled pattern) on stderr, in time."""
        self.assertEqual((r.status, r.out), (1, ""), r.err)
        if isinstance(err, str):
            self.assertEqual(r.err, err)
        else:
            self.assertRegex(r.err, err)
        self.assertLess(r.seconds, limit)

    def test_probe_that_fails_is_a_connect_error_within_its_second(self):
        # (fault of the "ping" probe, least and greatest time the run may take)
        cases = [
            ("silent", 0.9, 5),
            ("late:1500", 0.9, 5),  # the answer comes after the probe gave up
            ("garbage", 0, 5),
            ("wrongtxid", 0, 5),
        ]
        for mode, least, limit in cases:
            with self.subTest(mode=mode), self.sim({"ping": mode}) as s:
                for cmd in (["peers", "show"], ["session", "show"], ["cexec"]):
                    r = run(s.args(*cmd))
                    self.assert_failed(r, f"vevivivuve: Could not find morlen "
                                          f"({s.host}:{s.port}), see: {CONNECT_LINK}\n", limit)
                    self.assertGreaterEqual(r.seconds, least)
                self.assertNotIn("Admin_availableFunctions", [c["q"] for c in s.calls()])

    def test_nobody_listening_is_a_connect_error(self):
        with self.sim() as s:
            port = s.port
        r = run(["-a", "127.0.0.1", "-p", str(port), "peers", "show"])
        self.assert_failed(r, f"vevivivuve: Could not find morlen (127.0.0.1:{port}), see: "
                              f"{CONNECT_LINK}\n", 5)

    def test_broken_answers_end_the_table_commands_with_the_exact_error(self):
        page1 = {"page": 1}
        # (command, function, fault rule, stderr)
        cases = [
            ("peers", "InterfaceController_peerStats", {"when": page1, "mode": "garbage:78797a"},
             "vevivivuve: Encoding error: Error parsing response: "
             "Unexpected character in message: x, response: xyz\n"),
            # A byte shows as the character of its code point; the datagram as
            # text, invalid UTF-8 replaced.
            ("peers", "InterfaceController_peerStats", {"when": page1, "mode": "garbage:ff41c3"},
             "vevivivuve: Encoding error: Error parsing response: "
             "Unexpected character in message: \u00ff, response: \ufffdA\ufffd\n"),
            ("peers", "InterfaceController_peerStats", {"when": page1, "mode": "garbage:6c69"},
             "vevivivuve: Encoding error: Error parsing response: "
             "EOF reading int, response: li\n - EOF reading byte\n"),
            ("peers", "InterfaceController_peerStats", {"when": page1, "mode": "nondict"},
             re.compile(r"\Avevivivuve: Encoding error: Response not a dict, response: l.*e\n\Z",
                        re.S)),
            ("peers", "InterfaceController_peerStats", {"when": page1, "mode": "notxid"},
             "vevivivuve: Encoding error: txid missing\n"),
            ("peers", "InterfaceController_peerStats", {"when": page1, "mode": "inttxid"},
             "vevivivuve: Encoding error: Error getting txid Incorrect type\n"),
            ("session", "SessionManager_getHandles", {"when": page1, "mode": "error:out of order"},
             "vevivivuve: Remote call error: out of order\n"),
            ("session", "SessionManager_sessionStats", {"nth": 2, "mode": "wrongtxid"},
             re.compile(r"\Avevivivuve: Broken txid: sent (\d+) but received (\d+)\n\Z")),
        ]
        for cmd, function, rule, err in cases:
            with self.subTest(function=function, rule=rule), self.sim({function: rule}) as s:
                r = run(s.args(cmd))
                self.assert_failed(r, err, 5)
                if not isinstance(err, str) and "Broken" in err.pattern:
                    sent, received = map(int, err.match(r.err).groups())
                    self.assertEqual(received, sent + 1)  # morlen-sim's wrong txid
                    asked = [c["txid"] for c in s.calls() if c["q"] == function]
                    self.assertEqual(asked[1], str(sent))

    def test_duplicated_and_largest_answers_change_nothing(self):
        for mode in ("twice", "huge", ["twice", "huge"]):
            faults = {f: {"mode": mode} for f in ("ping", "Admin_availableFunctions",
                                                  "InterfaceController_peerStats",
                                                  "SessionManager_getHandles",
                                                  "SessionManager_sessionStats")}
            with self.subTest(mode=mode), self.sim(faults) as s:
                for cmd, expected in self.reference.items():
                    r = run(s.args(cmd))
                    self.assertEqual((r.status, r.err, r.out), (0, "", expected.out))
                    self.assertLess(r.seconds, 5)

    def test_largest_datagram_arrives_whole(self):
        # The whole answer is printed: re-encoded, it has the size sent.
        for addr, size in ((None, LARGEST_IP4_DATAGRAM), ("::1", LARGEST_IP6_DATAGRAM)):
            with self.subTest(addr=addr):
                if addr and not has_ip6_loopback():
                    self.skipTest("no IPv6 loopback")
                sim = self.sim({"Core_pid": "huge"})
                sim.addr = addr
                with sim as s:
                    r = run(s.args("cexec", "Core_pid"))
                self.assertEqual((r.status, r.err), (0, ""))
                answer = json.loads(r.out)
                self.assertEqual(answer["pid"], 4242)
                self.assertEqual(bencoded_size(answer), size)

    def test_late_answer_after_a_time_out_does_not_spoil_the_next_call(self):
        # The first router ping is answered 12 s after it was sent: it times
        # out at 10 s, and its answer arrives while the second ping (sent
        # after the 1-s pause, answered 1.5 s later) is waiting for its own.
        rules = [{"nth": 1, "mode": "late:12000"}, {"nth": 2, "mode": "late:1500"}]
        with self.sim({"SubnodePathfinder_queryNode": rules}) as s:
            r = run(s.args("ping", "-c", "2", ALICE))
        self.assertEqual((r.status, r.err), (0, ""))
        lines = r.out.splitlines()
        self.assertEqual(len(lines), 3, r.out)
        self.assertTrue(lines[0].startswith("PING " + ALICE), lines[0])
        self.assertEqual(lines[1], "Timeout sending ping")
        self.assertRegex(lines[2], r"^0 bytes from fc[0-9a-f:]{37} \(" + re.escape(ALICE) +
                         r"\): seq=1 time=12 ms$")
        self.assertLess(r.seconds, 25)

    def test_daemon_gone_mid_run_is_a_udp_error(self):
        with self.sim() as s:
            proc = subprocess.Popen([BIN, *s.args("ping", "-c", "3", ALICE)],
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE,
                                    env={**os.environ, "HOME": self.tmp.name})
            start = time.monotonic()
            first = [proc.stdout.readline(), proc.stdout.readline()]
            # The first pong is in; the daemon goes away during the pause.
            s.proc.terminate()
            s.proc.wait(timeout=5)
            try:
                rest, err = proc.communicate(timeout=15)
            finally:
                proc.kill()
            took = time.monotonic() - start
        self.assertIn(b"seq=0", first[1])
        self.assertEqual((proc.returncode, rest, err),
                         (1, b"", b"vevivivuve: UDP error: Connection refused\n"))
        self.assertLess(took, 6)


if __name__ == "__main__":
    main()
