"""route get against morlen-sim: resolution through the session table and the
supernode, the calls made and their order, and every failure of a reply."""

import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import Sim, main, run  # noqa: E402
from nodes import NODES, NON_FC_KEY, PATHS, SELF_IP6, key_bytes  # noqa: E402

alice, carol, erin, grace, dave = (NODES[n] for n in ("alice", "carol", "erin", "grace", "dave"))

BY_IP = "SessionManager_sessionStatsByIP"
STATUS = "SupernodeHunter_status"
INFO = "Core_nodeInfo"
QUERY = "SubnodePathfinder_queryNode"


def route(sim, *args):
    return run(sim.args("route", "get", *args))


def query_args(sim):
    """The arguments of the one supernode query made."""
    queries = [c["args"] for c in sim.calls() if c["q"] == QUERY]
    assert len(queries) == 1, queries
    return queries[0]


def patch(function, value):
    return ["--patch", f"{function}={json.dumps(value)}"]


class Found(unittest.TestCase):
    def test_session_is_asked_first_and_answers(self):
        with Sim(PATHS) as sim:
            # The destination goes out exactly as typed.
            typed = alice.ip6.upper()
            r = route(sim, typed)
            self.assertEqual((r.out, r.err, r.status), (f"{alice.address} session\n", "", 0))
            self.assertEqual(sim.functions_called(), [BY_IP])
            self.assertEqual(sim.calls()[-1]["args"], {"ip6": typed})

    def test_command_line_password_is_dropped(self):
        with Sim(PATHS) as sim:
            r = run(sim.args("-P", "pw", "route", "get", alice.ip6))
            self.assertEqual((r.out, r.status), (f"{alice.address} session\n", 0), r.err)
            self.assertEqual([c["q"] for c in sim.calls() if c["auth"]], [])

    def test_supernode_after_no_session_with_calls_in_order(self):
        with Sim(PATHS) as sim:
            r = route(sim, grace.ip6)
            self.assertEqual((r.out, r.status), (f"{grace.address} snode\n", 0))
            self.assertEqual(sim.functions_called(), [BY_IP, STATUS, INFO, QUERY])
            self.assertEqual(query_args(sim), {
                "address": carol.address,
                "args": {"q": "sq", "sq": "gr", "src": {"hex": SELF_IP6.replace(":", "")},
                         "tar": {"hex": grace.ip6_hex}},
            })

    def test_origin_replaces_the_node_info_call(self):
        with Sim(PATHS) as sim:
            r = route(sim, grace.ip6, "fc00::1")
            self.assertEqual((r.out, r.status), (f"{grace.address} snode\n", 0))
            self.assertEqual(sim.functions_called(), [BY_IP, STATUS, QUERY])
            self.assertEqual(query_args(sim)["args"]["src"], {"hex": "fc" + "00" * 14 + "01"})

    def test_from_snode_skips_the_session_table(self):
        # erin has a session, but the supernode is asked alone.
        for extra, calls in (([], [STATUS, INFO, QUERY]), (["fc00::2"], [STATUS, QUERY])):
            with self.subTest(origin=extra), Sim(PATHS) as sim:
                r = route(sim, "--from", "snode", erin.ip6, *extra)
                self.assertEqual((r.out, r.status), (f"{erin.address} snode\n", 0))
                self.assertEqual(sim.functions_called(), calls)

    def test_origin_is_not_parsed_when_a_session_answers(self):
        with Sim(PATHS) as sim:
            r = route(sim, alice.ip6, "not-an-address")
            self.assertEqual((r.out, r.status), (f"{alice.address} session\n", 0))

    def test_no_such_session_is_found_inside_a_longer_error(self):
        with Sim(PATHS, ["--fault", f"{BY_IP}=error:lookup: no such session here"]) as sim:
            r = route(sim, erin.ip6)
            self.assertEqual((r.out, r.status), (f"{erin.address} snode\n", 0))

    def test_supernode_bytes_beyond_the_label_are_ignored(self):
        n = key_bytes(grace.key) + grace.label_bytes + b"\x99\x98"
        with Sim(PATHS, patch(QUERY, {"response": {"n": {"hex": n.hex()}}})) as sim:
            r = route(sim, grace.ip6)
            self.assertEqual((r.out, r.status), (f"{grace.address} snode\n", 0))


class Failures(unittest.TestCase):
    def check_failure(self, sim, args, err_lines, calls=None):
        r = route(sim, *args)
        self.assertEqual(r.out, "")
        self.assertEqual(r.err, "".join(line + "\n" for line in err_lines))
        self.assertEqual(r.status, 1)
        if calls is not None:
            self.assertEqual(sim.functions_called(), calls)

    def test_not_found_and_lookup_failures(self):
        cases = [
            # (sim options, route get arguments, error lines, calls made)
            ([], ["--from", "session", grace.ip6], ["vevivivuve: No route found"], [BY_IP]),
            ([], [dave.ip6], ["vevivivuve: Snode did not respond"], [BY_IP, STATUS, INFO, QUERY]),
            (["--fault", f"{BY_IP}=error:database locked"], [grace.ip6],
             ["vevivivuve: Remote call error: database locked"], [BY_IP]),
            ([], ["--from", "snode", "fc00:::1"], ["vevivivuve: Invalid dest IPv6 address"],
             [STATUS, INFO]),
            ([], [grace.ip6, "origin"], ["vevivivuve: Invalid src IPv6 address"], [BY_IP, STATUS]),
            # Both invalid: the destination is checked first.
            ([], ["--from", "snode", "fc00:::1", "origin"],
             ["vevivivuve: Invalid dest IPv6 address"], [STATUS]),
            (patch(STATUS, {"activeSnode": None}), [grace.ip6],
             ["vevivivuve: No active supernode found"], [BY_IP, STATUS]),
            (["--fault", f"{STATUS}=error:hunter down"], [grace.ip6],
             ["vevivivuve: Remote call error: hunter down"], [BY_IP, STATUS]),
        ]
        for options, args, err, calls in cases:
            with self.subTest(args=args, options=options), Sim(PATHS, options) as sim:
                self.check_failure(sim, args, err, calls)

    def test_malformed_replies(self):
        def n_hex(key, label=grace.label_bytes):
            return {"hex": (key_bytes(key) + label).hex()}

        cases = [
            # Session answers.
            (BY_IP, {"metric": None}, alice, ["Missing entry metric"]),
            (BY_IP, {"addr": 7}, alice, ["Incorrect type"]),
            (BY_IP, {"addr": "junk"}, alice, ["Address: junk does not match regex"]),
            # Node info.
            (INFO, {"myIp6": None}, grace, ["Missing entry myIp6"]),
            (INFO, {"myIp6": "nowhere"}, grace, ["Invalid src IPv6 address"]),
            # Supernode answers, in the order they are checked.
            (QUERY, {"response": None}, grace, ["Missing entry response"]),
            (QUERY, {"response": 5}, grace, ["Incorrect type"]),
            (QUERY, {"response": {"recvTime": None}}, grace, ["Snode did not respond"]),
            (QUERY, {"response": {"n": None}}, grace, ["Missing entry n"]),
            (QUERY, {"response": {"np": 1}}, grace, ["Incorrect type"]),
            (QUERY, {"response": {"np": {"hex": "011600"}}}, grace,
             ["Invalid np length from snode: 3"]),
            (QUERY, {"response": {"np": {"hex": "0216"}}}, grace,
             ["Unhandled np[0] from snode: 2"]),
            (QUERY, {"response": {"n": n_hex(NON_FC_KEY)}}, grace,
             ["Bad response from snode: computed IPv6 does not start with fc",
              " - Resulting IP6 address must start with 0xFC byte"]),
            (QUERY, {"response": {"n": n_hex(dave.key)}}, grace,
             [f"Snode returned wrong IP6: {dave.ip6}"]),
            (QUERY, {"response": {"n": n_hex(grace.key, bytes(8))}}, grace,
             ["Snode provided route is zero"]),
            (QUERY, {"response": {"n": n_hex(grace.key, b"\x00\x01")}}, grace,
             ["Invalid n length from snode: 34"]),
            (QUERY, {"response": {"n": {"hex": "fc"}}}, grace, ["Invalid n length from snode: 1"]),
        ]
        for function, value, node, err in cases:
            with self.subTest(function=function, patch=value):
                with Sim(PATHS, patch(function, value)) as sim:
                    err = ["vevivivuve: " + err[0], *err[1:]]
                    self.check_failure(sim, [node.ip6], err)


if __name__ == "__main__":
    main()
