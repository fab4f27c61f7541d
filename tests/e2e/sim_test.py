"""morlen-sim's own command line: the exit statuses its README and manual page give."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import SIM  # noqa: E402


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


if __name__ == "__main__":
    unittest.main()
