"""ping against morlen-sim: router pings and switch pings of every type, the
lines printed for each kind of answer, the arguments the daemon receives, the
pauses between pings, and failures."""

import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import BIN, Sim, main, run  # noqa: E402
from nodes import NODES, NON_FC_KEY, PATHS, key_bytes, scenario_with  # noqa: E402

alice, bob, carol, erin, grace, dave = (
    NODES[n] for n in ("alice", "bob", "carol", "erin", "grace", "dave"))

QUERY = "SubnodePathfinder_queryNode"
SWITCH = "SwitchPinger_ping"


def ping(sim, *args):
    return run(sim.args("ping", *args))


def assert_no_pause(test, r):
    """`r` took no 1-second pause between pings. A loaded machine slows the
    run itself, so it is compared with a run that only starts the binary,
    made now, under the same load."""
    test.assertLess(r.seconds, run(["--version"]).seconds + 0.9)


def patch(function, value):
    return ["--patch", f"{function}={json.dumps(value)}"]


def args_of(sim, function):
    return [c["args"] for c in sim.calls() if c["q"] == function]


def raw(logged):
    """The bytes of a logged byte string: text when UTF-8, else {"hex": ...}."""
    return bytes.fromhex(logged["hex"]) if isinstance(logged, dict) else logged.encode()


def err_text(*lines):
    return "".join(("vevivivuve: " if i == 0 else " - ") + line + "\n"
                   for i, line in enumerate(lines))


def header(node, size=0):
    return f"PING {node.address} {size} bytes of data\n"


def answer(node, seq, lag, size=0, address=None):
    return f"{size} bytes from {node.ip6} ({address or node.address}): seq={seq} time={lag} ms\n"


class RouterPing(unittest.TestCase):
    def test_full_address_one_ping_then_a_pause(self):
        with Sim(PATHS) as sim:
            r = ping(sim, "-c", "1", dave.address)
            self.assertEqual((r.out, r.err, r.status), (header(dave) + answer(dave, 0, 21), "", 0))
            # The pause follows every router ping, the last one too.
            self.assertGreaterEqual(r.seconds, 1.0)
            self.assertEqual(sim.functions_called(), [QUERY])
            self.assertEqual(args_of(sim, QUERY), [{"address": dave.address, "args": {"q": "pn"}}])

    def test_ipv6_resolved_through_the_session(self):
        with Sim(PATHS) as sim:
            r = ping(sim, "-c", "2", alice.ip6)
            self.assertEqual(r.out, f"PING {alice.ip6} ({alice.address}) 0 bytes of data\n"
                                    "Address resolved from: session\n"
                             + answer(alice, 0, 12) + answer(alice, 1, 12))
            self.assertEqual(r.status, 0)
            self.assertGreaterEqual(r.seconds, 2.0)
            self.assertEqual(sim.functions_called(),
                             ["SessionManager_sessionStatsByIP", QUERY, QUERY])

    def test_ipv6_resolved_through_the_supernode(self):
        with Sim(PATHS) as sim:
            r = ping(sim, "-c", "1", "-r", "n", grace.ip6)
            self.assertEqual(r.out, f"PING {grace.ip6} ({grace.address}) 0 bytes of data\n"
                                    "Address resolved from: snode\n" + answer(grace, 0, 31))
            self.assertEqual(sim.functions_called(),
                             ["SupernodeHunter_status", "Core_nodeInfo", QUERY, QUERY])
            self.assertEqual(args_of(sim, QUERY)[1], {"address": grace.address,
                                                      "args": {"q": "pn"}})

    def test_payload_goes_out_as_txid(self):
        with Sim(PATHS) as sim:
            r = ping(sim, "-c", "1", "-p", "010203", "-l", "8", dave.address)
            self.assertEqual(r.out, header(dave, 8) + answer(dave, 0, 21, size=8))
            r = ping(sim, "-c", "1", "-l", "16", dave.address)
            self.assertEqual(r.out, header(dave, 16) + answer(dave, 0, 21, size=16))
            patterned, random = (raw(a["args"]["txid"]) for a in args_of(sim, QUERY))
            self.assertEqual(patterned, bytes.fromhex("0102030102030102"))
            self.assertEqual(len(random), 16)

    def test_answer_lines(self):
        other = "v21.0000.0000.0000.0099." + dave.key
        cases = [
            # (sim options, extra ping options, lines after the header)
            (patch(QUERY, {"error": "None"}), [], "Error sending ping: None\n"),
            (patch(QUERY, {"response": {"txid": "ab"}}), ["-p", "0102"],
             "Payload mismatch: sent: 0x0102, got 0x6162\n" + answer(dave, 0, 21, size=2)),
            (patch(QUERY, {"response": {"address": other}}), [],
             f"Address mismatch: sent: {dave.address}, got {other}\n"
             + answer(dave, 0, 21, address=other)),
        ]
        for options, extra, lines in cases:
            with self.subTest(options=options), Sim(PATHS, options) as sim:
                r = ping(sim, "-c", "1", *extra, dave.address)
                size = 2 if extra else 0
                self.assertEqual((r.out, r.err, r.status), (header(dave, size) + lines, "", 0))

    def test_verbose_shows_each_reply(self):
        with Sim(PATHS) as sim:
            r = ping(sim, "-c", "1", "-v", dave.address)
            dump = ('{\n  "error": "none",\n  "response": {\n'
                    f'    "address": "{dave.address}",\n    "lag": 21,\n    "txid": ""\n'
                    '  },\n  "txid": "[0-9]+"\n}\n')
            self.assertRegex(r.out, "^" + re.escape(header(dave)) + dump
                             + re.escape(answer(dave, 0, 21)) + "$")

    def test_count_zero_prints_the_header_only(self):
        with Sim(PATHS) as sim:
            r = ping(sim, "-c", "0", dave.address)
            self.assertEqual((r.out, r.status), (header(dave), 0))
            assert_no_pause(self, r)
            self.assertEqual(sim.functions_called(), [])

    def test_timeout_text_from_the_daemon_is_a_line_not_a_failure(self):
        # morlen-sim answers "Timeout" for a node it does not know.
        stranger = "v21.0000.0000.0000.0077." + "8jgfl3gqwkq8pxxygl1dw34hd0vcrc4qqu681rs52nyhdr3gvqs0.k"
        with Sim(PATHS) as sim:
            r = ping(sim, "-c", "2", stranger)
            self.assertEqual(r.out, f"PING {stranger} 0 bytes of data\n"
                             + "Timeout sending ping\n" * 2)
            self.assertEqual(r.status, 0)

    def test_call_time_out_then_the_next_ping_answers(self):
        # The first answer comes after the 10 s limit; the second ping still
        # gets its own answer (the late one is not taken for it) and seq 1.
        with tempfile.TemporaryDirectory() as tmp:
            late = scenario_with(tmp, faults={QUERY: {"mode": "late:10500", "nth": 1}})
            with Sim(late) as sim:
                r = ping(sim, "-c", "2", dave.address)
        self.assertEqual(r.out, header(dave) + "Timeout sending ping\n" + answer(dave, 1, 21))
        self.assertEqual(r.status, 0)

    def test_failures(self):
        non_fc = "v21.0000.0000.0000.0013." + NON_FC_KEY
        cases = [
            # (sim options, ping arguments, standard output, error lines)
            (patch(QUERY, {"response": {"txid": None}}), [dave.address], header(dave),
             ["Missing entry txid"]),
            (patch(QUERY, {"response": {"lag": "12"}}), [dave.address], header(dave),
             ["Incorrect type"]),
            ([], [bob.address], header(bob), ["Remote call error: node is not responding"]),
            ([], [non_fc], f"PING {non_fc} 0 bytes of data\n",
             ["Invalid address", "Resulting IP6 address must start with 0xFC byte"]),
            ([], ["-t", "router", alice.path], "", ["Router ping requires a full address"]),
            ([], ["nonsense"], "", ["Invalid destination: nonsense"]),
            ([], ["-r", "no", alice.ip6], "", ["Cannot resolve IPv6 address, --resolve=no"]),
            ([], ["-r", "s", grace.ip6], "", ["No route found"]),
            ([], ["-p", "abc", dave.address], "", ["Invalid hex pattern", "Odd number of digits"]),
            ([], ["-p", "0g", dave.address], "",
             ["Invalid hex pattern", "Invalid character g at position 1"]),
            ([], ["-p", "0102", "-l", "1", dave.address], "",
             ["pattern length 2 is longer than length: 1"]),
            ([], ["-p", "", "-l", "4", dave.address], "",
             ["An empty pattern cannot fill length: 4"]),
        ]
        for options, args, out, err in cases:
            with self.subTest(args=args, options=options), Sim(PATHS, options) as sim:
                r = ping(sim, "-c", "3", *args)
                self.assertEqual((r.out, r.err, r.status), (out, err_text(*err), 1))
                # A failure ends the command at once, without a pause.
                assert_no_pause(self, r)


class SwitchPing(unittest.TestCase):
    P = carol.path

    def test_each_type(self):
        cases = [
            # (type option, flag sent, answer line)
            (["-t", "switch"], None, f"0 bytes from {self.P}: seq=0 time=1 ms\n"),
            ([], "keyPing", answer(carol, 0, 1)),
            (["-t", "getkey"], "keyPing", answer(carol, 0, 1)),
            (["-t", "lladdr"], "lladdr",
             f"0 bytes from {self.P}: lladdr=udp 192.0.2.1:46337 seq=0 time=1 ms\n"),
            (["-t", "rpath"], "rpath",
             f"0 bytes from {self.P}: rpath=0000.0000.0000.0013 seq=0 time=1 ms\n"),
            (["-t", "snode"], "snode", f"0 bytes from {self.P}: snode=v22.carol seq=0 time=1 ms\n"),
        ]
        for typ, flag, line in cases:
            with self.subTest(typ=typ), Sim(PATHS) as sim:
                r = ping(sim, "-c", "1", *typ, self.P)
                self.assertEqual((r.out, r.err, r.status), (line, "", 0))
                # No header, and no pause after a single switch ping.
                assert_no_pause(self, r)
                expected = {"path": self.P}
                if flag:
                    expected[flag] = 1
                self.assertEqual(args_of(sim, SWITCH), [expected])

    def test_pings_are_paused_between_and_carry_the_payload(self):
        with Sim(PATHS) as sim:
            r = ping(sim, "-t", "switch", "-c", "2", "-p", "0102", self.P)
            self.assertEqual(r.out, f"2 bytes from {self.P}: seq=0 time=1 ms\n"
                                    f"2 bytes from {self.P}: seq=1 time=1 ms\n")
            self.assertGreaterEqual(r.seconds, 1.0)
            sent = args_of(sim, SWITCH)
            self.assertEqual([(a["path"], raw(a["data"])) for a in sent], [(self.P, b"\x01\x02")] * 2)
            self.assertEqual([sorted(a) for a in sent], [["data", "path"]] * 2)

    def test_resolved_ipv6_pings_its_path(self):
        with Sim(PATHS) as sim:
            r = ping(sim, "-c", "1", "-t", "switch", erin.ip6)
            self.assertEqual((r.out, r.status), (f"0 bytes from {erin.path}: seq=0 time=5 ms\n", 0))
            self.assertEqual(args_of(sim, SWITCH), [{"path": erin.path}])

    def test_count_zero_does_nothing(self):
        with Sim(PATHS) as sim:
            r = ping(sim, "-c", "0", self.P)
            self.assertEqual((r.out, r.status), ("", 0))
            self.assertEqual(sim.functions_called(), [])

    def test_answer_lines(self):
        plain = f"0 bytes from {self.P}: seq=0 time=1 ms\n"
        two = f"2 bytes from {self.P}: seq=0 time=1 ms\n"
        cases = [
            # (sim options, ping arguments, output)
            ([], ["-t", "switch", bob.path], "timed out after 2000 ms\n"),
            (patch(SWITCH, {"result": "pang"}), ["-t", "switch", self.P],
             "Unknown result: pang\n" + plain),
            (patch(SWITCH, {"data": None}), ["-t", "switch", "-p", "0102", self.P],
             "Didn't receive back pattern with ping\n" + two),
            (patch(SWITCH, {"data": "ab"}), ["-t", "switch", "-p", "0102", self.P],
             "Payload mismatch: sent: 0x0102, got 0x6162\n" + two),
            (patch(SWITCH, {"path": "0000.0000.0000.0099"}), ["-t", "switch", self.P],
             f"Path mismatch: sent: {self.P}, got 0000.0000.0000.0099\n"
             "0 bytes from 0000.0000.0000.0099: seq=0 time=1 ms\n"),
            (patch(SWITCH, {"error": "NONE"}), [self.P], "Error sending ping: NONE\n"),
            # Only the low 16 bits of the version count.
            (patch(SWITCH, {"version": 65557}), [self.P],
             answer(carol, 0, 1, address="v21" + carol.address[3:])),
        ]
        for options, args, out in cases:
            with self.subTest(args=args, options=options), Sim(PATHS, options) as sim:
                r = ping(sim, "-c", "1", *args)
                self.assertEqual((r.out, r.err, r.status), (out, "", 0))

    def test_verbose_shows_each_reply(self):
        with Sim(PATHS) as sim:
            r = ping(sim, "-c", "1", "-v", "-t", "rpath", self.P)
            dump = ('{\n  "error": "none",\n  "ms": 1,\n  "path": "0000.0000.0000.0017",\n'
                    '  "result": "pong",\n  "rpath": "0000.0000.0000.0013",\n'
                    '  "txid": "[0-9]+"\n}\n')
            self.assertRegex(r.out, "^" + dump + re.escape(
                f"0 bytes from {self.P}: rpath=0000.0000.0000.0013 seq=0 time=1 ms\n") + "$")

    def test_failures(self):
        cases = [
            # (sim options, standard output, error lines)
            (["--fault", f"{SWITCH}=error:switch busy"], "", ["Remote call error: switch busy"]),
            (patch(SWITCH, {"result": None}), "", ["Missing entry result"]),
            (patch(SWITCH, {"ms": "1"}), "", ["Incorrect type"]),
            (patch(SWITCH, {"version": None}), "", ["Missing entry version"]),
            (patch(SWITCH, {"key": "bogus"}), "", ["Invalid morlen key", "Wrong string format"]),
            (patch(SWITCH, {"path": "zzzz"}), f"Path mismatch: sent: {self.P}, got zzzz\n",
             ["Invalid path", "Malformed routing label string"]),
            (patch(SWITCH, {"key": NON_FC_KEY}), "",
             ["Invalid key", "Resulting IP6 address must start with 0xFC byte"]),
        ]
        for options, out, err in cases:
            with self.subTest(options=options), Sim(PATHS, options) as sim:
                r = ping(sim, "-c", "2", self.P)
                self.assertEqual((r.out, r.err, r.status), (out, err_text(*err), 1))
                self.assertEqual(len(args_of(sim, SWITCH)), 1)

    def test_interrupt_ends_an_unbounded_run(self):
        with Sim(PATHS) as sim, tempfile.TemporaryDirectory() as home:
            env = {k: v for k, v in os.environ.items() if k != "HOME"}
            env["HOME"] = home
            proc = subprocess.Popen([BIN, *sim.args("ping", self.P)], stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
            try:
                # Without -c the run goes on past any small count.
                for seq in range(5):
                    self.assertEqual(proc.stdout.readline().decode(), answer(carol, seq, 1))
                start = time.monotonic()
                proc.send_signal(signal.SIGINT)
                status = proc.wait(timeout=5)
                self.assertLess(time.monotonic() - start, 0.9)
                self.assertEqual(status, -signal.SIGINT)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
                proc.stdout.close()
                proc.stderr.close()


class Password(unittest.TestCase):
    def test_both_pings_authenticate_with_the_command_line_password(self):
        # Unlike the table commands and route get, ping keeps -P.
        cases = [
            ([dave.address], QUERY, header(dave) + answer(dave, 0, 21)),
            (["-t", "switch", carol.path], SWITCH, f"0 bytes from {carol.path}: seq=0 time=1 ms\n"),
        ]
        for args, function, out in cases:
            with self.subTest(function=function), Sim(PATHS, ["--password", "pw"]) as sim:
                r = run(sim.args("-P", "pw", "ping", "-c", "1", *args))
                self.assertEqual((r.out, r.err, r.status), (out, "", 0))
                self.assertEqual([c["auth"] for c in sim.calls() if c["q"] == function], [True])


if __name__ == "__main__":
    main()
