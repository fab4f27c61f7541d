"""The offline key utilities through the binary, with no daemon and no config file.

Expected values are independent vectors (tests/vectors/keys_vectors.py).
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import run  # noqa: E402

KEY = "23hswzdrzsz2whuw51kuhhjuzydj25dhnsjppxb95fhyy7r65b51.k"
KEY_IP6 = "fc10:f83f:fed2:e22f:3c77:a654:0d54:2373"
NON_FC_KEY = "umg9qb5608bdvhggkbltf5806bd8mnjd15100mfrdf2bxl9plxl0.k"
NON_FC_IP6 = "6e42:a579:1231:3ec9:f40f:497c:af57:4808"
PRIV = "fc477a07c8f36bce182d9796ce54d6f1aaa5b1121024e0c45b1e4ab483a4e3e4"
PUB = "wy9ddtvyyuckt7vgxpv99bdx743zc5yb7yvuh46syycxm9rvjtq0.k"


class Key2Ip6(unittest.TestCase):
    def test_prints_one_line_per_key_even_outside_fc(self):
        upper = KEY[:52].upper() + ".k"
        r = run(["util", "key2ip6", KEY, NON_FC_KEY, upper])
        self.assertEqual(r.status, 0, r.err)
        self.assertEqual(
            r.out,
            f"{KEY} {KEY_IP6}\n{NON_FC_KEY} {NON_FC_IP6}\n{upper} {KEY_IP6}\n",
        )

    def test_failures_name_the_argument_and_print_nothing(self):
        cases = [
            ([KEY, KEY[1:]], f"argument 1 [{KEY[1:]}] is too short to be a valid public key"),
            ([KEY + "x"], f"argument 0 [{KEY}x] is too long to be a valid public key"),
            ([KEY[:52] + ".K"],
             f'argument 0 [{KEY[:52]}.K]: invalid key format: missing ".k" suffix'),
            ([KEY[:52] + "xk"],
             f'argument 0 [{KEY[:52]}xk]: invalid key format: missing ".k" suffix'),
            ([KEY[:10] + "a" + KEY[11:]],
             f"argument 0 [{KEY[:10]}a{KEY[11:]}]: invalid key format: invalid symbol at 10"),
            ([KEY[:51] + "2.k"],
             f"argument 0 [{KEY[:51]}2.k]: invalid key format: non-zero trailing bits at 51"),
            (["é" * 54], f"argument 0 [{'é' * 54}]: invalid key format: missing \".k\" suffix"),
            # 54 characters in 56 bytes: positions count characters.
            (["éé" + KEY[2:]], f"argument 0 [éé{KEY[2:]}]: invalid key format: invalid symbol at 0"),
            ([""], "argument 0 [] is too short to be a valid public key"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                r = run(["util", "key2ip6", *args])
                self.assertEqual((r.status, r.out), (1, ""))
                self.assertEqual(r.err, f"vevivivuve: {message}\n")

    def test_huge_argument_is_refused(self):
        r = run(["util", "key2ip6", "k" * 100000])
        self.assertEqual(r.status, 1)
        self.assertIn("is too long to be a valid public key", r.err)


class Priv2Pub(unittest.TestCase):
    def test_known_pair_in_either_case(self):
        r = run(["util", "priv2pub", PRIV, PRIV.upper()])
        self.assertEqual((r.status, r.out), (0, f"{PUB}\n{PUB}\n"))

    def test_failures(self):
        g = PRIV[:10] + "g" + PRIV[11:]
        # priv2pub does not echo a key it rejects: it may be most of a secret key.
        cases = [
            ([PRIV[:63]],
             "argument 0 [63 characters, not shown] is too short to be a valid private key"),
            ([PRIV + "0"],
             "argument 0 [65 characters, not shown] is too long to be a valid private key"),
            ([PRIV, g], "argument 1 [64 characters, not shown] is not a valid hexadecimal string"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                r = run(["util", "priv2pub", *args])
                self.assertEqual((r.status, r.out, r.err), (1, "", f"vevivivuve: {message}\n"))


class Keygen(unittest.TestCase):
    def test_output_is_self_consistent(self):
        r = run(["util", "keygen"])
        self.assertEqual(r.status, 0, r.err)
        priv, pub, ip6 = r.out.rstrip("\n").split(" ")
        self.assertEqual(len(priv), 64)
        self.assertTrue(ip6.startswith("fc"))
        self.assertEqual(run(["util", "priv2pub", priv]).out, f"{pub}\n")
        self.assertEqual(run(["util", "key2ip6", pub]).out, f"{pub} {ip6}\n")

    def test_two_runs_differ(self):
        self.assertNotEqual(run(["util", "keygen"]).out, run(["util", "keygen"]).out)


if __name__ == "__main__":
    unittest.main(verbosity=2)
