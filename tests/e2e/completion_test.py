"""Shell completions and the manual page, checked against the command line they describe.

The bash completion is sourced into a non-interactive bash, COMP_WORDS and
COMP_CWORD are set the way bash splits the line (at blanks, and at "=" and ":",
which are in COMP_WORDBREAKS), the completion function is called and COMPREPLY
is compared with the expected words. The bash-completion package is not
needed. When the built binary is there, the offers are also checked against
its own help screens, so that the completions follow the grammar; so is the
manual page, which must also render without warnings.
"""

import os
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BASH_FILE = ROOT / "completions" / "vevivivuve.bash"
FISH_FILE = ROOT / "completions" / "vevivivuve.fish"
MAN_PAGE = ROOT / "doc" / "vevivivuve.1"
SIM_MAN_PAGE = ROOT / "doc" / "morlen-sim.1"
BIN = os.environ.get("VVV_BIN", "")

TOP_OPTS = {"-a", "--address", "-p", "--port", "-P", "--password", "-c", "--morlenadmin",
            "-h", "--help", "-V", "--version"}
PING_OPTS = {"-t", "--type", "-r", "--resolve", "-c", "--count", "-l", "--length", "-p",
             "--pattern", "-v", "--verbose", "-h", "--help"}
COMMANDS = {"cexec", "peers", "ping", "route", "session", "util"}
PING_TYPES = {"router", "switch", "getkey", "lladdr", "rpath", "snode"}
RESOLVE = {"session", "snode", "default", "no", "s", "n", "d", "0"}
UTIL = {"key2ip6", "priv2pub", "keygen"}

# (command line up to the cursor, words offered). Shared by every shell.
CASES = [
    ("vevivivuve ", COMMANDS | {"help"}),
    ("vevivivuve -", TOP_OPTS),
    ("vevivivuve p", {"peers", "ping"}),
    ("vevivivuve -p 11234 p", {"peers", "ping"}),
    ("vevivivuve -p ", set()),
    ("vevivivuve -a 127.0.0.1 -p 11234 ping -", PING_OPTS),
    # -c is the count after ping, not the config file.
    ("vevivivuve ping -c ", set()),
    ("vevivivuve ping -t ", PING_TYPES),
    ("vevivivuve ping --type=", PING_TYPES),
    ("vevivivuve ping --type=sn", {"snode"}),
    ("vevivivuve ping -r ", RESOLVE),
    ("vevivivuve ping -v -r d", {"default", "d"}),
    ("vevivivuve peers ", {"show", "help"}),
    ("vevivivuve peers -", {"-h", "--help"}),
    ("vevivivuve peers show -", {"-6", "--ip6", "-h", "--help"}),
    ("vevivivuve session show --", {"--ip6", "--help"}),
    ("vevivivuve peers show --add", set()),
    ("vevivivuve route ", {"get", "help"}),
    ("vevivivuve route get -", {"--from", "-h", "--help"}),
    ("vevivivuve route get fc00::1 --from ", {"session", "snode"}),
    ("vevivivuve route get --from=s", {"session", "snode"}),
    ("vevivivuve util ", UTIL | {"help"}),
    ("vevivivuve help ", COMMANDS),
    ("vevivivuve help util ", UTIL),
    ("vevivivuve route help ", {"get"}),
    ("vevivivuve help -", set()),  # `help` takes command names only
    ("vevivivuve route help -", set()),
    ("vevivivuve cexec Core_pid --", set()),
    ("vevivivuve bogus ", set()),
    # After "--" only positional values may follow: no command, no option.
    ("vevivivuve -- ", set()),
    ("vevivivuve -p 1 -- ", set()),
    ("vevivivuve peers -- ", set()),
    ("vevivivuve util -- ", set()),
    ("vevivivuve ping -- -", set()),
    # Options already given at a level are not offered again (each may be
    # given only once); those of another level do not count.
    ("vevivivuve -p 11234 -P x -", TOP_OPTS - {"-p", "--port", "-P", "--password"}),
    ("vevivivuve --port=1 -a1.2.3.4 -", TOP_OPTS - {"-p", "--port", "-a", "--address"}),
    ("vevivivuve ping fc00::1 -p 0a0b -", PING_OPTS - {"-p", "--pattern"}),
    ("vevivivuve -p 1 ping -v -", PING_OPTS - {"-v", "--verbose"}),
    ("vevivivuve ping -v -t ", PING_TYPES),
    ("vevivivuve peers show -6 -", {"-h", "--help"}),
    ("vevivivuve route get --from snode x -", {"-h", "--help"}),
    # A value typed onto its short option.
    ("vevivivuve ping -tsw", {"-tswitch"}),
    ("vevivivuve ping -v -rd", {"-rd", "-rdefault"}),
    # Help and version are answered whatever follows them.
    ("vevivivuve -h ", set()),
    ("vevivivuve -V -", set()),
    ("vevivivuve ping --help -", set()),
    ("vevivivuve ping -p -h -", PING_OPTS - {"-p", "--pattern"}),  # -h is the pattern
]

# Bash only: fish reads "-t=sw" as the value "=sw".
BASH_CASES = [
    ("vevivivuve ping -t=", PING_TYPES),
    ("vevivivuve ping -r=s", {"session", "snode", "s"}),
    ("vevivivuve -p 1 ping -t=sw", {"switch"}),
]


def bash_words(line):
    """Splits a line as bash fills COMP_WORDS: at blanks, then at runs of = and :."""
    words = []
    for token in line.split():
        words += re.findall(r"[=:]+|[^=:]+", token)
    if not line or line[-1].isspace():
        words.append("")
    return words


def bash_complete(line):
    script = (
        'source "$1"; shift\n'
        'COMP_LINE=$1 COMP_POINT=${#1}; shift\n'
        'COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))\n'
        '_vevivivuve\n'
        'printf "%s\\n" "${COMPREPLY[@]}"\n'
    )
    proc = subprocess.run(
        ["bash", "--norc", "--noprofile", "-c", script, "bash", str(BASH_FILE), line,
         *bash_words(line)],
        capture_output=True, text=True, timeout=30, stdin=subprocess.DEVNULL)
    if proc.returncode != 0 or proc.stderr:
        raise AssertionError(f"bash completion failed for {line!r}: {proc.stderr}")
    return {w for w in proc.stdout.split("\n") if w}


def fish_complete(line):
    proc = subprocess.run(
        ["fish", "--no-config", "-c", 'source $argv[1]; complete -C $argv[2]', str(FISH_FILE),
         line],
        capture_output=True, text=True, timeout=30, stdin=subprocess.DEVNULL)
    if proc.returncode != 0 or proc.stderr:
        raise AssertionError(f"fish completion failed for {line!r}: {proc.stderr}")
    # fish repeats an "--option=" prefix before each value; drop it.
    current = line.split(" ")[-1]
    prefix = current[: current.index("=") + 1] if current.startswith("--") and "=" in current else ""
    out = set()
    for row in proc.stdout.split("\n"):
        word = row.split("\t")[0]
        if word:
            out.add(word[len(prefix):] if prefix and word.startswith(prefix) else word)
    return out


class BashCompletion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not shutil.which("bash"):
            raise unittest.SkipTest("bash is not installed")

    def test_offers_words_valid_at_the_cursor(self):
        for line, expected in CASES + BASH_CASES:
            with self.subTest(line=line):
                self.assertEqual(bash_complete(line), expected)

    def test_config_file_option_completes_file_names(self):
        with tempfile.TemporaryDirectory() as tmp:
            Path(tmp, "admin.json").write_text("{}")
            Path(tmp, "other").mkdir()
            for line in (f"vevivivuve -c {tmp}/ad", f"vevivivuve --morlenadmin={tmp}/ad",
                         f"vevivivuve -p 1 --morlenadmin {tmp}/ad"):
                with self.subTest(line=line):
                    self.assertEqual(bash_complete(line), {f"{tmp}/admin.json"})
            self.assertEqual(bash_complete(f"vevivivuve -c {tmp}/"),
                             {f"{tmp}/admin.json", f"{tmp}/other"})

    def test_registers_for_the_program_name(self):
        proc = subprocess.run(
            ["bash", "--norc", "--noprofile", "-c", 'source "$1"; complete -p vevivivuve', "bash",
             str(BASH_FILE)], capture_output=True, text=True, timeout=30)
        self.assertEqual(proc.stdout.strip(), "complete -F _vevivivuve vevivivuve")


class FishCompletion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not shutil.which("fish"):
            raise unittest.SkipTest("fish is not installed")

    def test_offers_words_valid_at_the_cursor(self):
        for line, expected in CASES:
            with self.subTest(line=line):
                self.assertEqual(fish_complete(line), expected)

    def test_config_file_option_completes_file_names(self):
        with tempfile.TemporaryDirectory() as tmp:
            Path(tmp, "admin.json").write_text("{}")
            self.assertEqual(fish_complete(f"vevivivuve -c {tmp}/ad"), {f"{tmp}/admin.json"})


def help_sections(text):
    """Maps each section of a help screen ("Commands", "Options", ...) to its first words."""
    sections, current = {}, None
    for row in text.splitlines():
        header = re.fullmatch(r"([A-Z][a-z]+):", row)
        if header:
            current = sections.setdefault(header.group(1), set())
        elif current is not None:
            entry = re.match(r"  (-\w), (--[\w-]+)|      (--[\w-]+)|  (\w+)", row)
            if entry:
                current.update(w for w in entry.groups() if w)
    return sections


def run_help(path):
    proc = subprocess.run([BIN, *path, "--help"], capture_output=True, text=True, timeout=30,
                          stdin=subprocess.DEVNULL)
    if proc.returncode != 0:
        raise AssertionError(f"{path} --help failed: {proc.stderr}")
    return help_sections(proc.stdout)


def have_binary():
    return bool(BIN) and os.access(BIN, os.X_OK)


HELP_PATHS = [[], ["cexec"], ["peers"], ["peers", "show"], ["ping"], ["route"], ["route", "get"],
              ["session"], ["session", "show"], ["util"], ["util", "key2ip6"],
              ["util", "priv2pub"], ["util", "keygen"]]


class MatchesTheGrammar(unittest.TestCase):
    """Every command's options and subcommands, as its help lists them, are offered."""

    @classmethod
    def setUpClass(cls):
        if not have_binary():
            raise unittest.SkipTest("VVV_BIN does not name a built binary")

    def test_options_and_subcommands_follow_the_help(self):
        shells = [bash_complete] + ([fish_complete] if shutil.which("fish") else [])
        for path in HELP_PATHS:
            sections = run_help(path)
            prefix = " ".join(["vevivivuve", *path])
            for complete in shells:
                with self.subTest(path=path, shell=complete.__name__):
                    self.assertEqual(complete(prefix + " -"), sections.get("Options", set()))
                    self.assertEqual(complete(prefix + " "), sections.get("Commands", set()))


class ManualPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not shutil.which("man"):
            raise unittest.SkipTest("man is not installed")

    def render(self, width="80", page=MAN_PAGE):
        env = dict(os.environ, MANWIDTH=width, LC_ALL="C.UTF-8")
        proc = subprocess.run(["man", "--warnings", "-l", str(page)], capture_output=True,
                              text=True, timeout=60, env=env, stdin=subprocess.DEVNULL)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return proc

    def test_renders_without_warnings(self):
        for page in (MAN_PAGE, SIM_MAN_PAGE):
            for width in ("60", "80", "120"):
                with self.subTest(page=page.name, width=width):
                    self.assertEqual(self.render(width, page).stderr, "")

    def test_documents_every_command_and_option_of_the_help(self):
        if not have_binary():
            self.skipTest("VVV_BIN does not name a built binary")
        text = self.render("200").stdout
        for path in HELP_PATHS:
            sections = run_help(path)
            for word in sections.get("Options", set()) | sections.get("Commands", set()):
                with self.subTest(path=path, word=word):
                    self.assertRegex(text, r"(?<![\w-])" + re.escape(word) + r"(?![\w-])")


if __name__ == "__main__":
    unittest.main(verbosity=2)
