#!/usr/bin/env python3
"""Whole-process timing and peak memory of `peers show` and `session show`.

Starts morlen-sim with generated peers and sessions, then for each command:

  tool   the vevivivuve process, start to exit (wall clock), and its peak RSS;
  bare   the same admin exchanges (ping, catalogue pages, list pages and, for
         sessions, one statistics call per handle) made by bench/bare_client,
         which sends pre-encoded requests with blocking system calls and
         reads each answer without decoding it: the cost of the round trips
         alone (its own start-up is not counted).

Where the processes run changes the round trips more than anything the client
does: when the daemon and the client share a core, each request is a context
switch; on two cores, each is a wake-up of an idle core. Left to the
scheduler, the bare client and the tool could land in different cases from
run to run, so both are measured in the same placement, pinned: the simulator
on the first core and the clients on the second ("separate cores"), or all
on the first ("one core").

Builds nothing: give it a Release binary, simulator and bare client.

  bench/tables.py --bin build-rel/src/tool/vevivivuve --sim build-rel/sim/morlen-sim \
      --bare build-rel/bench/bare_client
"""

import argparse
import json
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import time


def bencode(v):
    if isinstance(v, int):
        return b"i%de" % v
    if isinstance(v, str):
        v = v.encode()
    if isinstance(v, bytes):
        return b"%d:%s" % (len(v), v)
    if isinstance(v, list):
        return b"l" + b"".join(bencode(x) for x in v) + b"e"
    return b"d" + b"".join(bencode(k) + bencode(v[k]) for k in sorted(v)) + b"e"


def bdecode(data, i=0):
    c = data[i:i + 1]
    if c == b"i":
        end = data.index(b"e", i)
        return int(data[i + 1:end]), end + 1
    if c == b"l":
        out, i = [], i + 1
        while data[i:i + 1] != b"e":
            x, i = bdecode(data, i)
            out.append(x)
        return out, i + 1
    if c == b"d":
        out, i = {}, i + 1
        while data[i:i + 1] != b"e":
            k, i = bdecode(data, i)
            out[k], i = bdecode(data, i)
        return out, i + 1
    colon = data.index(b":", i)
    n = int(data[i:colon])
    return data[colon + 1:colon + 1 + n], colon + 1 + n


class Client:
    def __init__(self, host, port):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.connect((host, port))
        self.txid = 0

    def request(self, q, args):
        self.txid += 1
        return bencode({"q": q, "args": args, "txid": str(self.txid)})

    def paged(self, q, last=lambda answer: b"more" not in answer):
        """The requests of a paged listing, and the answers' content, up to and
        including the answer for which `last` holds."""
        requests, answers, page = [], [], 0
        while True:
            requests.append(self.request(q, {"page": page}))
            self.sock.send(requests[-1])
            answer = bdecode(self.sock.recv(65535))[0]
            answers.append(answer)
            if last(answer):
                return requests, answers
            page += 1


# Placements: the simulator's core and the clients' core.
PLACEMENTS = {"separate cores": (0, 1), "one core": (0, 0)}


def placements():
    """The placements this machine can give: both with two cores or more."""
    cores = sorted(os.sched_getaffinity(0))
    if len(cores) < 2:
        return {}
    return {name: (cores[a], cores[b]) for name, (a, b) in PLACEMENTS.items()}


def pin(sim_pid, sim_core, client_core):
    """Pins the simulator, and this process with the children it starts."""
    os.sched_setaffinity(sim_pid, {sim_core})
    os.sched_setaffinity(0, {client_core})


def unpin(sim_pid):
    cores = os.sched_getaffinity(sim_pid) | set(range(os.cpu_count() or 1))
    os.sched_setaffinity(sim_pid, cores)
    os.sched_setaffinity(0, cores)


def exchanges(client, command):
    """The pre-encoded requests the command makes, found by one untimed pass."""
    requests = [client.request("ping", {})]
    # The catalogue is read until a page comes back empty, whatever "more" says.
    catalogue, _ = client.paged("Admin_availableFunctions",
                                lambda answer: not answer.get(b"availableFunctions"))
    requests += catalogue
    if command == "peers":
        pages, _ = client.paged("InterfaceController_peerStats")
        return requests + pages
    pages, answers = client.paged("SessionManager_getHandles")
    requests += pages
    for answer in answers:
        for handle in answer[b"handles"]:
            requests.append(client.request("SessionManager_sessionStats", {"handle": handle}))
    return requests


def bare(bare_client, host, port, requests):
    """Seconds the exchanges take as blocking round trips of bench/bare_client."""
    r = subprocess.run([bare_client, host, str(port)],
                       input=b"".join(b"%d:%s" % (len(q), q) for q in requests),
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if r.returncode != 0:
        sys.exit(f"bare_client failed: {r.stderr.decode()}")
    return float(r.stdout)


def tool(binary, host, port, command, home):
    """Seconds from start to exit of one run, and the rows it printed. Its
    output goes to files, so that reading a pipe here is not timed with it."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        start = time.perf_counter()
        code = subprocess.call([binary, "-a", host, "-p", str(port), command, "show"],
                               stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                               env={"HOME": home})
        took = time.perf_counter() - start
        if code != 0:
            err.seek(0)
            sys.exit(f"{command} show failed: {err.read().decode()}")
        out.seek(0)
        return took, out.read().count(b"\n")


def peak_rss_kib(binary, host, port, command, home):
    """Peak RSS of one run as /usr/bin/time reports it. (The rusage of a child
    of this interpreter would count the interpreter's pages from before exec.)"""
    r = subprocess.run(["/usr/bin/time", "-f", "%M", binary, "-a", host, "-p", str(port),
                        command, "show"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, env={"HOME": home})
    if r.returncode != 0:
        sys.exit(f"{command} show failed: {r.stderr.decode()}")
    return int(r.stderr.decode().split()[-1])


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bin", required=True, help="Release vevivivuve binary")
    ap.add_argument("--sim", required=True, help="morlen-sim binary")
    ap.add_argument("--bare", required=True, help="bench/bare_client binary")
    ap.add_argument("--sessions", type=int, default=10000)
    ap.add_argument("--peers", type=int, default=1000)
    ap.add_argument("--runs", type=int, default=7)
    a = ap.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        scenario = os.path.join(tmp, "bench.json")
        with open(scenario, "w") as f:
            json.dump({}, f)
        sim = subprocess.Popen([a.sim, "--scenario", scenario, "--port", "0",
                                "--generate-peers", str(a.peers),
                                "--generate-sessions", str(a.sessions)],
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
        try:
            host, port = sim.stdout.readline().decode().split()
            port = int(port)
            client = Client(host, port)
            print(f"{a.peers} peers, {a.sessions} sessions; {a.runs} runs, median (min) seconds")
            print(f"{'command':<14}{'placement':<16}{'calls':>7}{'rows':>7}{'tool':>16}"
                  f"{'bare':>16}{'ratio':>7}{'peak RSS':>11}")
            for command in ("peers", "session"):
                requests = exchanges(client, command)
                rss = peak_rss_kib(a.bin, host, port, command, tmp)
                for placement, cores in (placements() or {"unpinned": None}).items():
                    if cores:
                        pin(sim.pid, *cores)
                    tool(a.bin, host, port, command, tmp)  # warm-up
                    tool_times, bare_times, rows = [], [], 0
                    for _ in range(a.runs):
                        took, rows = tool(a.bin, host, port, command, tmp)
                        tool_times.append(took)
                        bare_times.append(bare(a.bare, host, port, requests))
                    unpin(sim.pid)
                    t, b = statistics.median(tool_times), statistics.median(bare_times)
                    tool_text = f"{t:.3f} ({min(tool_times):.3f})"
                    bare_text = f"{b:.3f} ({min(bare_times):.3f})"
                    print(f"{command + ' show':<14}{placement:<16}{len(requests):>7}{rows:>7}"
                          f"{tool_text:>16}{bare_text:>16}{t / b:>7.2f}{rss / 1024:>8.1f} MB")
        finally:
            sim.terminate()
            sim.wait(timeout=5)


if __name__ == "__main__":
    main()
