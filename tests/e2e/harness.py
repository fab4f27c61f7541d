"""Runs the built vevivivuve binary (and morlen-sim) for end-to-end tests.

The binary and simulator paths come from the environment (VVV_BIN, VVV_SIM),
set by ctest. Every run gets a fresh, empty HOME unless a test gives one, so a
developer's own ~/.morlenadmin never leaks into a test.
"""

import json
import os
import resource
import subprocess
import tempfile
import time
import unittest
from dataclasses import dataclass
from pathlib import Path

BIN = os.environ.get("VVV_BIN", "vevivivuve")
SIM = os.environ.get("VVV_SIM", "morlen-sim")
SCENARIOS = Path(__file__).resolve().parents[2] / "sim" / "scenarios"


@dataclass
class Run:
    out: str
    err: str
    status: int
    seconds: float


def run(args, home=None, argv0=None, timeout=60, env_extra=None, binary=None, pass_fds=(),
        stack_limits=None):
    """Runs the binary with `args`; returns its output, status and duration.

    `stack_limits` (soft, hard), in bytes, are the stack limits the binary
    starts with; a hard limit of None keeps the current one.
    """
    def lower_stack():
        soft, hard = stack_limits
        if hard is None:
            hard = resource.getrlimit(resource.RLIMIT_STACK)[1]
        resource.setrlimit(resource.RLIMIT_STACK, (soft, hard))

    with tempfile.TemporaryDirectory() as tmp:
        env = {k: v for k, v in os.environ.items() if k not in ("HOME",)}
        env["HOME"] = str(home) if home is not None else tmp
        if env_extra:
            env.update(env_extra)
        exe = binary or BIN
        start = time.monotonic()
        proc = subprocess.run(
            [argv0 or exe, *args],
            executable=exe,
            stdin=subprocess.DEVNULL,
            capture_output=True,
            env=env,
            timeout=timeout,
            pass_fds=pass_fds,
            preexec_fn=lower_stack if stack_limits is not None else None,
        )
        took = time.monotonic() - start
    return Run(
        proc.stdout.decode("utf-8", "replace"),
        proc.stderr.decode("utf-8", "replace"),
        proc.returncode,
        took,
    )


class Sim:
    """A morlen-sim process serving `scenario` on an ephemeral loopback port.

    Use as a context manager. `calls()` returns the requests it received, as
    parsed from its JSON-lines log, in order.
    """

    def __init__(self, scenario="sample.json", extra=(), addr=None):
        self.scenario = scenario if os.path.isabs(str(scenario)) else str(SCENARIOS / scenario)
        self.extra = list(extra)
        self.addr = addr
        self.proc = None
        self._tmp = None

    def __enter__(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.log = Path(self._tmp.name) / "calls.jsonl"
        cmd = [SIM, "--scenario", self.scenario, "--port", "0", "--log", str(self.log), *self.extra]
        if self.addr:
            cmd += ["--addr", self.addr]
        self.proc = subprocess.Popen(
            cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE
        )
        line = self.proc.stdout.readline().decode().split()
        if len(line) != 2:
            err = self.proc.stderr.read().decode() if self.proc.poll() is not None else ""
            raise RuntimeError(f"morlen-sim did not start: {line} {err}")
        self.host, self.port = line[0], int(line[1])
        return self

    def __exit__(self, exc_type, *exc):
        # A simulator still running here is stopped, and must then end cleanly:
        # status 0 and nothing on stderr (a sanitizer report, a failed send).
        # One that a test stopped itself is not judged.
        running = self.proc.poll() is None
        if running:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        err = self.proc.stderr.read().decode(errors="replace")
        self.proc.stdout.close()
        self.proc.stderr.close()
        self._tmp.cleanup()
        if running and exc_type is None and (self.proc.returncode != 0 or err):
            raise AssertionError(
                f"morlen-sim ended with status {self.proc.returncode}: {err}")

    def args(self, *more):
        """Connection options that reach this simulator."""
        return ["-a", self.host, "-p", str(self.port), *more]

    def calls(self):
        if not self.log.exists():
            return []
        return [json.loads(l) for l in self.log.read_text().splitlines() if l.strip()]

    def functions_called(self, skip=("ping", "cookie", "AuthorizedPasswords_list",
                                     "Admin_availableFunctions")):
        return [c["q"] for c in self.calls() if c["q"] not in skip]


def main():
    unittest.main(verbosity=2)
