"""morlen-sim's own command line: its exit statuses, --print-keys and --page-size."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import SIM, Sim, run  # noqa: E402


class SimCommandLine(unittest.TestCase):
    def status(self, *args):
        r = subprocess.run([SIM, *args], stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=30)
        return r.returncode

    def test_help_is_0_usage_errors_2_setup_errors_1(self):
        with tempfile.TemporaryDirectory() as home:
            bad_scenario = os.path.join(home, "bad.json")
            with open(bad_scenario, "w") as f:
                f.write("{")
            cases = [
                (["--help"], 0),
                (["--bogus"], 2),
                (["--port", "abc"], 2),
                (["--port", "70000"], 2),
                (["--scenario"], 2),
                (["--print-keys", "0"], 2),
                (["--scenario", os.path.join(home, "missing.json")], 1),
                ([], 1),  # no scenario: a setup error
                (["--scenario", bad_scenario, "--port", "0"], 1),
            ]
            for args, expected in cases:
                with self.subTest(args=args):
                    self.assertEqual(self.status(*args), expected)


class SimTools(unittest.TestCase):
    def test_printed_key_pairs_agree_with_the_key_utilities(self):
        r = subprocess.run([SIM, "--print-keys", "3"], stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=30)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        rows = [line.split() for line in r.stdout.splitlines()]
        self.assertEqual(len(rows), 3)
        for private, public, ip6 in rows:
            with self.subTest(public=public):
                self.assertTrue(ip6.startswith("fc"))
                self.assertEqual(run(["util", "priv2pub", private]).out, public + "\n")
                self.assertEqual(run(["util", "key2ip6", public]).out, f"{public} {ip6}\n")

    def test_page_size_option_overrides_the_scenario(self):
        with Sim(extra=["--password", ""]) as s:
            expected = run(s.args("peers", "show"))
        self.assertEqual(expected.status, 0)
        rows = len(expected.out.splitlines())  # one a peer, no header
        with Sim(extra=["--password", "", "--page-size", "peers=1"]) as s:
            r = run(s.args("peers", "show"))
            pages = [c["args"]["page"] for c in s.calls()
                     if c["q"] == "InterfaceController_peerStats"]
        self.assertEqual((r.status, r.out), (0, expected.out))
        self.assertEqual(pages, list(range(rows)))


if __name__ == "__main__":
    unittest.main()
