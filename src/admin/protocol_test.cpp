/*
 * Pins the exact bytes of requests and the texts of failures, using short bencode literals as
 * answers. Requests are compared as whole datagrams, so key order and length prefixes count as
 * well as the hashes. Answers pass through parse_answer before the field checks see them, as these
 * work on the decoded Dict.
 */
#include "admin/protocol.h"

#include <gtest/gtest.h>

#include "bencode/codec.h"

namespace vvv {
namespace {

// Builds a new Dict on each call because the request functions take their arguments by value. It
// encodes as "d1:xi1ee".
Dict x_is_1() {
  Dict args;
  args.emplace("x", Value(1));
  return args;
}

// Expected digests below were computed independently with Python's hashlib.
TEST(Protocol, PlainRequestBytes) {
  EXPECT_EQ(plain_request("Foo", x_is_1(), "1002"), "d4:argsd1:xi1ee1:q3:Foo4:txid4:1002e");
  // An empty argument dict is still sent, as "de", not left out.
  EXPECT_EQ(plain_request("cookie", Dict{}, "0"), "d4:argsde1:q6:cookie4:txid1:0e");
}

TEST(Protocol, AuthenticatedRequestBytes) {
  // sha256("secret1234567890")
  EXPECT_EQ(sha256_hex("secret1234567890"),
            "23f4d99f562bdf88d62b016cf99f0e32cc510c6f2cb567c3ff9db5639b2ee810");
  // The final hash is sha256 of this request encoded with the first hash in place.
  EXPECT_EQ(authenticated_request("Foo", x_is_1(), "1234567890", "secret", "77"),
            "d2:aq3:Foo4:argsd1:xi1ee6:cookie10:12345678904:hash64:"
            "9a046ac8df486e6820ab4c0f23b62b13d2b788a634e00e6f9af2d68e3f2e767e"
            "1:q4:auth4:txid2:77e");
  // Arguments that hold the hash entry's own key do not move where the final hash goes.
  Dict tricky;
  // The value is 9 bytes of key text plus 64 zeros, hence the length prefix 73 below. "args" is
  // encoded before "hash", so a search from the front would stop here and overwrite the argument.
  tricky.emplace("x", Value("4:hash64:" + std::string(64, '0')));
  EXPECT_EQ(authenticated_request("Foo", std::move(tricky), "1234567890", "secret", "77"),
            "d2:aq3:Foo4:argsd1:x73:4:hash64:" + std::string(64, '0') +
                "e6:cookie10:12345678904:hash64:"
                "b5bc42f5ddf2d39e2e94da1681add6875a74ffbd70e0aa3f2e77e86c4e0308dc"
                "1:q4:auth4:txid2:77e");
}

TEST(Protocol, AnswerDatagrams) {
  auto ok = parse_answer("d4:txid1:5e");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(get(*ok, "txid")->bytes(), "5");

  auto list = parse_answer("li1ee");
  ASSERT_FALSE(list.ok());
  EXPECT_EQ(list.error().message(), "Encoding error: Response not a dict, response: li1ee");

  // The key announces four bytes but only three follow, so decoding itself fails, before the check
  // for a dict.
  auto garbage = parse_answer("d4:tx\xff");
  ASSERT_FALSE(garbage.ok());
  EXPECT_EQ(garbage.error().kind(), AdminError::Kind::Protocol);
  const std::string text = garbage.error().message();
  // With start position 0, rfind can match only at the beginning, which makes this a prefix test.
  // The decoder's own words in the middle of the message are left unpinned.
  EXPECT_EQ(text.rfind("Encoding error: Error parsing response: ", 0), 0u) << text;
  // The three bytes are U+FFFD in UTF-8, the replacement character that stands in for the stray
  // 0xff.
  const std::string tail = ", response: d4:tx\xEF\xBF\xBD";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
}

TEST(Protocol, AnswerChecks) {
  struct Case {
    const char* answer;
    std::string expected;  // empty: both checks pass
  };
  const Case cases[] = {
      {"d4:txid2:12e", ""},
      {"d5:error4:none4:txid2:12e", ""},
      {"d5:error4:NoNE4:txid2:12e", ""},
      {"d5:error0:4:txid2:12e", ""},
      {"d5:error5:none.4:txid2:12e", "Remote call error: none."},
      {"d5:error3:non4:txid2:12e", "Remote call error: non"},
      {"d5:error9:Not found4:txid2:12e", "Remote call error: Not found"},
      {"d5:errori0e4:txid2:12e", "Encoding error: Error getting error field: Incorrect type"},
      {"d5:error2:\xff\xfe"
       "4:txid2:12e",
       "Encoding error: Error getting error field: Unable to parse as utf8"},
      {"d5:error4:nonee", "Encoding error: txid missing"},
      {"d4:txidi12ee", "Encoding error: Error getting txid Incorrect type"},
      {"d4:txid2:11e", "Broken txid: sent 12 but received 11"},
      {"d5:error4:oops4:txid3:012e", "Broken txid: sent 12 but received 012"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    auto answer = parse_answer(c.answer);
    ASSERT_TRUE(answer.ok());
    Result<void, AdminError> checked = check_txid(*answer, "12");
    // The error entry is looked at only when the txid matched. That is why the last row, with both
    // "oops" and txid "012", expects the broken txid message.
    if (checked.ok()) checked = check_error_field(*answer);
    if (c.expected.empty()) {
      EXPECT_TRUE(checked.ok()) << checked.error().message();
    } else {
      // Stops the test here if the checks passed, because the next line reads an error that would
      // not exist.
      ASSERT_FALSE(checked.ok());
      EXPECT_EQ(checked.error().message(), c.expected);
    }
  }
}

TEST(Protocol, CookieAndTxidNumber) {
  // The temporary results live until the end of the full expression, so dereferencing them inside
  // the macro's argument is valid for the comparison.
  EXPECT_EQ(*cookie_of(*parse_answer("d6:cookie3:abce")), "abc");
  EXPECT_EQ(cookie_of(*parse_answer("de")).error().message(), "Encoding error: cookie missing");
  EXPECT_EQ(cookie_of(*parse_answer("d6:cookiei1ee")).error().message(),
            "Encoding error: Error getting cookie: Incorrect type");

  struct Case {
    const char* answer;
    std::optional<std::uint64_t> number;
  };
  // The row ending in 615 is the largest 64-bit value, and the next is one more, which must give
  // no number instead of wrapping to 0.
  const Case cases[] = {
      {"d4:txid1:0e", 0},
      {"d4:txid10:3999999999e", 3999999999},
      {"d4:txid20:18446744073709551615e", 18446744073709551615u},
      {"d4:txid20:18446744073709551616e", std::nullopt},
      {"d4:txid2:07e", std::nullopt},
      {"d4:txid2:+7e", std::nullopt},
      {"d4:txid2:7 e", std::nullopt},
      {"d4:txid0:e", std::nullopt},
      {"d4:txidi7ee", std::nullopt},
      {"de", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // Comparing optionals keeps "no number" apart from the valid number 0 in the first row.
    EXPECT_EQ(answer_txid_number(*parse_answer(c.answer)), c.number);
  }
}

}  // namespace
}  // namespace vvv
