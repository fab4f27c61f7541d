"""`cmake --install` of the build tree: what goes where under a prefix."""

import os
import subprocess
import tempfile
import unittest
from pathlib import Path

BUILD = os.environ.get("VVV_BUILD_DIR", "")


class Install(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not BUILD or not Path(BUILD, "cmake_install.cmake").exists():
            raise unittest.SkipTest("VVV_BUILD_DIR does not name a configured build tree")

    def installed(self, prefix):
        with tempfile.TemporaryDirectory() as root:
            env = dict(os.environ, DESTDIR=root)
            subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], env=env,
                           check=True, capture_output=True, timeout=120)
            base = Path(root, prefix.lstrip("/"))
            return {str(p.relative_to(base)) for p in base.rglob("*") if p.is_file()}

    def test_zsh_completion_goes_where_zsh_looks_for_that_prefix(self):
        # /usr is the system's packages (vendor-completions); elsewhere site-functions.
        for prefix, zsh_dir in (("/usr", "vendor-completions"),
                                ("/usr/local", "site-functions"),
                                ("/opt/vvv", "site-functions")):
            with self.subTest(prefix=prefix):
                files = self.installed(prefix)
                self.assertIn("bin/vevivivuve", files)
                self.assertIn("share/bash-completion/completions/vevivivuve", files)
                self.assertIn("share/fish/vendor_completions.d/vevivivuve.fish", files)
                self.assertEqual({f for f in files if f.startswith("share/zsh/")},
                                 {f"share/zsh/{zsh_dir}/_vevivivuve"})
                self.assertNotIn("bin/morlen-sim", files)


if __name__ == "__main__":
    unittest.main()
