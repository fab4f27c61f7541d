"""The command line as a user meets it: help, version, usage errors, exit statuses."""

import os
import resource
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import BIN, Sim, run  # noqa: E402


class Usage(unittest.TestCase):
    def test_no_arguments_prints_full_help_on_stderr(self):
        r = run([])
        self.assertEqual(r.status, 2)
        self.assertEqual(r.out, "")
        self.assertIn("Command line tool for querying morlen admin API.", r.err)
        self.assertIn("Usage: vevivivuve [OPTIONS] <COMMAND>", r.err)

    def test_help_and_version_go_to_stdout(self):
        for args in (["--help"], ["-h"], ["help"], ["help", "ping"], ["ping", "--help"],
                     ["route", "get", "-h"], ["util", "help", "keygen"]):
            with self.subTest(args=args):
                r = run(args)
                self.assertEqual((r.status, r.err), (0, ""))
                self.assertIn("Usage: vevivivuve", r.out)
        r = run(["-V"])
        self.assertEqual((r.out, r.status), ("vevivivuve 0.1.0\n", 0))
        self.assertEqual(run(["--version"]).out, "vevivivuve 0.1.0\n")

    def test_ping_help_shows_long_description_only_with_long_flag(self):
        self.assertNotIn("Send a morlen ping", run(["ping", "-h"]).out)
        long_help = run(["ping", "--help"]).out
        self.assertIn("- {no | 0} refuse to resolve, error out if resolution is required", long_help)
        self.assertIn('stop after <count> replies', long_help)
        # The help flag's row hints at the other form only where they differ.
        self.assertRegex(long_help, r"-h, --help +Print help \(see a summary with '-h'\)\n")
        self.assertIn("Print help (see more with '--help')", run(["ping", "-h"]).out)
        for args in (["peers", "show", "--help"], ["util", "keygen", "-h"]):
            with self.subTest(args=args):
                self.assertRegex(run(args).out, r"-h, --help +Print help\n")

    def test_usage_errors_exit_2_with_message_on_stderr(self):
        cases = [
            ["peers", "show", "-a", "127.0.0.1"],
            ["-p", "65536", "peers"],
            ["peers", "-V"],
            ["ping", "-t", "Router", "fc00::1"],
            ["ping", "-l", "65536", "fc00::1"],
            ["ping", "-c", "1", "-c", "2", "fc00::1"],
            ["route", "get", "fc00::1", "--from", "default"],
            ["util", "key2ip6"],
            ["cexec", "--page=1"],
            ["nope"],
            ["ping"],
        ]
        for args in cases:
            with self.subTest(args=args):
                r = run(args)
                self.assertEqual(r.status, 2)
                self.assertEqual(r.out, "")
                self.assertTrue(r.err.startswith("error: "), r.err)
                self.assertIn("Usage: vevivivuve", r.err)
        self.assertIn("session, snode", run(["route", "get", "x", "--from", "default"]).err)

    def test_groups_without_subcommand_show_their_help_on_stderr(self):
        for group in ("route", "util"):
            with self.subTest(group=group):
                r = run([group])
                self.assertEqual((r.status, r.out), (2, ""))
                self.assertIn(f"Usage: vevivivuve {group} [OPTIONS] <COMMAND>", r.err)

    def test_cexec_help_right_after_the_name(self):
        r = run(["cexec", "Core_pid", "--help"])
        self.assertEqual(r.status, 0)
        self.assertIn("Core_pid                      # Get the morlen core pid number", r.out)

    def test_invalid_utf8_argument_is_a_usage_error(self):
        r = run([os.fsdecode(b"\xff\xfe")])
        self.assertEqual(r.status, 2)


class Failures(unittest.TestCase):
    def test_program_name_prefix_follows_argv0(self):
        bad = ["util", "key2ip6", "short"]
        self.assertTrue(run(bad, argv0="/opt/x/vevivivuve").err.startswith("vevivivuve: "))
        self.assertTrue(run(bad, argv0="mt").err.startswith("mt: "))
        self.assertTrue(run(bad, argv0="/opt/x/").err.startswith(": "))

    def test_connecting_command_without_daemon_fails_with_status_1(self):
        # Nothing listens on this port: the probe times out after about a second.
        r = run(["-p", "9", "peers"])
        self.assertEqual(r.status, 1)
        self.assertEqual(r.out, "")
        self.assertTrue(r.err.startswith("vevivivuve: Could not find morlen (127.0.0.1:9)"), r.err)

    def test_failed_write_to_stdout_is_fatal(self):
        # The result cannot be delivered: standard output open only for
        # reading, or not open at all. A closed descriptor must not be taken
        # over by a socket or an event descriptor that the output then goes to.
        def close_stdout():
            os.close(1)

        fatal = b"fatal error: failed printing to stdout: Bad file descriptor\n"
        with Sim() as sim, open(os.devnull, "rb") as ro:
            listing = sim.args("-P", "sim-secret", "cexec")
            for args, stdout, before in ((["util", "keygen"], ro, None),
                                         (listing, ro, None),
                                         (["util", "keygen"], None, close_stdout),
                                         (listing, None, close_stdout)):
                with self.subTest(args=args[-1], closed=before is not None):
                    proc = subprocess.run([BIN, *args], stdout=stdout, stderr=subprocess.PIPE,
                                          stdin=subprocess.DEVNULL, preexec_fn=before,
                                          timeout=30)
                    self.assertEqual((proc.returncode, proc.stderr), (101, fatal))

    def test_output_past_the_file_size_limit_is_fatal(self):
        # SIGXFSZ would end the process silently; the write must fail instead.
        def limit_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (100, 100))

        with Sim() as sim, tempfile.TemporaryFile() as out:
            proc = subprocess.run([BIN, *sim.args("-P", "sim-secret", "cexec")], stdout=out,
                                  stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                  preexec_fn=limit_file_size, timeout=30)
        self.assertEqual((proc.returncode, proc.stderr),
                         (101, b"fatal error: failed printing to stdout: File too large\n"))

if __name__ == "__main__":
    unittest.main(verbosity=2)
