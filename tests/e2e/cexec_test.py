"""cexec against morlen-sim: the listing, typed calls, argument errors, remote and auth errors."""

import json
import os
import tempfile
import unittest
from pathlib import Path

from harness import Sim, main, run

SCENARIO = str(Path(__file__).resolve().parent / "scenarios" / "cexec.json")
DOC = "see: https://morlen.example/doc/admin-api.md#functions\n"

# The simulator's own functions, then the two of cexec.json; required
# arguments first, each group by name.
LISTING = [
    "Admin_availableFunctions [--page=<Int>]",
    "AuthorizedPasswords_list",
    "Core_nodeInfo",
    "InterfaceController_peerStats [--page=<Int>]",
    "SessionManager_getHandles [--page=<Int>]",
    "SessionManager_sessionStats --handle=<Int>",
    "SessionManager_sessionStatsByIP --ip6=<String>",
    "SubnodePathfinder_queryNode --address=<String> --args=<Dict>",
    "SupernodeHunter_status",
    "SwitchPinger_ping --path=<String> [--data=<String>] [--keyPing=<Int>] [--lladdr=<Int>] "
    "[--rpath=<Int>] [--snode=<Int>] [--timeout=<Int>]",
    "Test_bare",
    "Test_typed --n=<Int> --s=<String> [--d=<Dict>] [--l=<List>]",
]


class Cexec(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sim = Sim(SCENARIO).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.sim.__exit__(None, None, None)

    def cexec(self, *args, password="pw", **kw):
        common = self.sim.args() + (["-P", password] if password is not None else [])
        return run([*common, "cexec", *args], **kw)

    def last_call(self, function):
        return [c for c in self.sim.calls() if c["q"] == function][-1]

    def test_listing(self):
        for argv0, name in [(None, "vevivivuve"), ("/opt/x/mt", "mt")]:
            with self.subTest(argv0=argv0):
                r = self.cexec(argv0=argv0)
                self.assertEqual((r.status, r.err), (0, ""))
                self.assertEqual(r.out, DOC + "".join(f"{name} cexec {f}\n" for f in LISTING))

    def test_typed_arguments_reach_the_daemon(self):
        cases = [
            (["--n=5", "--s=5"], {"n": 5, "s": "5"}),
            # Only the first value is read; strings are kept as typed, "=" included.
            (["--s=\"x\"", "--n=5x"], {"n": 5, "s": '"x"'}),
            (["--n=-0", "--s=a=b", "--l=[1, \"x\", []]", '--d={"k": 1, "j": {}}'],
             {"n": 0, "s": "a=b", "l": [1, "x", []], "d": {"k": 1, "j": {}}}),
            (["--n=1", "--s="], {"n": 1, "s": ""}),
        ]
        for args, sent in cases:
            with self.subTest(args=args):
                r = self.cexec("Test_typed", *args)
                self.assertEqual((r.status, r.err), (0, ""))
                call = self.last_call("Test_typed")
                self.assertEqual(call["args"], sent)
                self.assertTrue(call["auth"])
                # The whole answer, txid and error included, keys in order.
                self.assertEqual(r.out, '{\n  "echo": "ok",\n  "error": "none",\n'
                                        f'  "txid": "{call["txid"]}"\n}}\n')

    def test_answer_in_text_form(self):
        r = self.cexec("Test_bare")
        txid = self.last_call("Test_bare")["txid"]
        self.assertEqual(r.status, 0)
        self.assertEqual(r.out, '{\n  "d": {},\n  "list": [\n    1,\n    -2,\n    []\n  ],\n'
                                '  "name": "zo\\xC3\\xAB \\x22q\\x22",\n'
                                f'  "txid": "{txid}"\n}}\n')

    def test_argument_errors_send_nothing(self):
        cases = [
            (["-x=1"], "unexpected argument -x=1"),
            (["--n=1", "x=1"], "unexpected argument x=1"),
            (["--x"], "unexpected argument --x"),
            (["--a=1", "--a=2"], "repeated argument a (--a=2)"),
            (["--s=1"], "missing required argument --n=<Int>"),
            (["--n=1", "--s=1", "--zz=3"], "argument zz (--zz=3) is not expected"),
            (["--n=[1]", "--s=1"], "argument n (--n=[1]) is the wrong type, expected Int got List"),
            (["--n=1", "--s=1", "--d=[]"],
             "argument d (--d=[]) is the wrong type, expected Dict got List"),
            (["--n=x", "--s=1"], "Unexpected char x at line 1"),
            (["--n=", "--s=1"], "Ran out of content while parsing at line 1"),
            (["--n=1", "--s=1", "--l=[1,\n]"], "List: Unexpected trailing ',' at line 2"),
        ]
        before = len(self.sim.functions_called())
        for args, message in cases:
            with self.subTest(args=args):
                r = self.cexec("Test_typed", *args)
                self.assertEqual((r.status, r.out), (1, ""))
                self.assertEqual(r.err, f"vevivivuve: {message}\n")
        # Names match exactly: neither letter case nor a prefix is enough.
        for name in ("test_typed", "Test_type"):
            r = self.cexec(name, "--n=1", "--s=1")
            self.assertEqual(r.err, f"vevivivuve: {name} is not an RPC in morlen\n")
        self.assertEqual(len(self.sim.functions_called()), before)

    def test_values_nest_to_the_depth_limit_under_small_stack_limits(self):
        # The parser recurses once per level; the tool makes the stack room
        # for its depth limit itself, whatever limits the shell set.
        small = 128 << 10
        for limits in [(small, None), (small, small)]:
            for value, message in [("[" * 1001 + "1", "Exceeded nesting depth limit at line 1"),
                                   ("[" * 1000, "Ran out of content while parsing at line 1")]:
                with self.subTest(limits=limits, depth=value.count("[")):
                    r = self.cexec("Test_typed", "--n=1", "--s=1", "--l=" + value,
                                   stack_limits=limits)
                    self.assertEqual((r.status, r.out, r.err),
                                     (1, "", f"vevivivuve: {message}\n"))

    def test_authentication(self):
        port = self.sim.port
        for password in (None, "wrong"):
            with self.subTest(password=password):
                r = self.cexec("Test_bare", password=password)
                self.assertEqual((r.status, r.out), (1, ""))
                self.assertEqual(
                    r.err, f"vevivivuve: Could not authenticate with MORLEN (127.0.0.1:{port}), "
                    "see: https://morlen.example/doc/admin-tool#authentication-issues\n")

    def test_without_a_password_the_default_one_is_sent(self):
        # A daemon left with the conventional default password accepts a call
        # made with no -P; a daemon with another password does not (above).
        with Sim(SCENARIO, ["--password", "NADA"]) as s:
            r = run([*s.args(), "cexec", "Test_bare"])
            self.assertEqual((r.status, r.err), (0, ""))

    def test_config_file_named_on_the_command_line_decides_alone(self):
        with tempfile.TemporaryDirectory() as tmp:
            config = Path(tmp) / "admin.json"
            config.write_text(json.dumps({"addr": self.sim.host, "port": self.sim.port,
                                          "password": "pw"}))
            # The file replaces the command-line address, port and password.
            r = run(["-a", "127.0.0.9", "-p", "1", "-P", "wrong", "-c", str(config),
                     "cexec", "Test_bare"])
            self.assertEqual(r.status, 0, r.err)
            self.assertTrue(self.last_call("Test_bare")["auth"])

    def test_config_file_from_a_pipe(self):
        # As with `-c <(pass show ...)`: the password never touches the disk.
        config = json.dumps({"addr": self.sim.host, "port": self.sim.port, "password": "pw"})
        read_end, write_end = os.pipe()
        os.write(write_end, config.encode())
        os.close(write_end)
        try:
            r = run(["-c", f"/dev/fd/{read_end}", "cexec", "Test_bare"], pass_fds=(read_end,))
        finally:
            os.close(read_end)
        self.assertEqual(r.status, 0, r.err)
        self.assertTrue(self.last_call("Test_bare")["auth"])


class CexecRemoteError(unittest.TestCase):
    def test_remote_error_is_the_cause(self):
        with Sim(SCENARIO, ["--fault", "Test_typed=error:bad value"]) as s:
            r = run([*s.args("-P", "pw"), "cexec", "Test_typed", "--n=1", "--s=x"])
            self.assertEqual((r.status, r.out), (1, ""))
            self.assertEqual(r.err, "vevivivuve: Error calling morlen.invoke\n"
                                    " - Remote call error: bad value\n")


class EndlessCatalogue(unittest.TestCase):
    def test_a_catalogue_that_never_ends_is_refused(self):
        # Every page holds a function, so the daemon never signals the end.
        # Without a password each page is one exchange instead of two: the
        # 10000 pages take a few seconds, and a loaded machine several times that.
        patch = 'Admin_availableFunctions={"availableFunctions": {"X": {}}}'
        with Sim(SCENARIO, ["--password", "", "--patch", patch]) as s:
            r = run([*s.args("-P", ""), "cexec"], timeout=240)
            self.assertEqual((r.status, r.out), (1, ""))
            self.assertEqual(r.err, "vevivivuve: Encoding error: Admin_availableFunctions still "
                                    "had more after 10000 pages\n")


if __name__ == "__main__":
    main()
