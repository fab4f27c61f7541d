/*
 * Exercises how connection options are built, resolved and read from JSON files, mostly by running
 * load_options end to end on files in a temporary directory that HOME points to. The fixture's
 * load starts the coroutine on a local io_context while its thread pool does the blocking read,
 * then hands the Result back for checks. Tables of cases cover the choice between command line and
 * file, the defaults and the refusals, and several compare error texts word for word. The last
 * test drives pipes, FIFOs and devices, where writer threads and closing order decide whether the
 * reader meets an end. HOME and the SIGPIPE setting belong to the whole process, so these tests
 * must not run side by side in one process.
 */
#include "admin/options.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vvv {
namespace {

using namespace std::string_view_literals;

namespace fs = std::filesystem;

// The password of the standard options when none is given ("NADA" by default).
const std::string kDefaultPw{kDefaultPassword};

// A temporary directory used as HOME for the duration of a test.
class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the name it picked over the X characters in place.
    char pattern[] = "/tmp/vvv_options_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Copied into a string before setenv below, which may invalidate the pointer getenv returned.
    // An unset HOME leaves saved_home_ empty.
    if (const char* home = std::getenv("HOME")) saved_home_ = home;
    ::setenv("HOME", dir_.c_str(), 1);
  }
  void TearDown() override {
    // Tells an unset HOME from an empty one: the first is unset again, the second is set back to
    // "".
    if (saved_home_) {
      ::setenv("HOME", saved_home_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
    fs::remove_all(dir_);
  }

  // Binary mode and the string's own length keep content byte for byte, NUL bytes included. The
  // stream is a temporary, so it is flushed and closed before the path is returned and a reader
  // sees the whole file.
  std::string write(const std::string& name, const std::string& content) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::string default_file(const std::string& content) { return write(".morlenadmin", content); }

  // Runs load_options to completion and returns its result. Capturing cli and out by reference
  // works because ctx.run() does not return before the coroutine is done.
  Result<ConnectionOptions, AdminError> load(std::optional<Opts> cli) {
    asio::io_context ctx;
    // Empty until the coroutine finishes, as there is no result to hold before that.
    std::optional<Result<ConnectionOptions, AdminError>> out;
    // The lambda is passed uncalled, so co_spawn keeps the closure alive for as long as the
    // coroutine runs. Calling it here would leave the coroutine with references into a destroyed
    // temporary.
    asio::co_spawn(
        ctx,
        [&]() -> asio::awaitable<void> {
          out.emplace(co_await load_options(pool_.get_executor(), cli));
        },
        [](std::exception_ptr e) {
          // The exception leaves through ctx.run(), so the test fails there instead of reading an
          // empty out below.
          if (e) std::rethrow_exception(e);
        });
    // The spawned coroutine counts as outstanding work on ctx, so run() keeps waiting while the
    // file is read on the pool thread.
    ctx.run();
    return std::move(*out);
  }

  fs::path dir_;
  std::optional<std::string> saved_home_;
  // One thread is enough, since load waits for its read before it returns.
  asio::thread_pool pool_{1};
};

// Builds an expected result. Leaving out file states that no config file supplied the values.
ConnectionOptions resolved(std::string addr, std::uint16_t port, std::string password,
                           std::optional<std::string> file = std::nullopt) {
  return {.addr = std::move(addr),
          .port = port,
          .password = std::move(password),
          .used_config_file = std::move(file)};
}

// The standard builder fills in the default password itself. Such a record therefore counts as
// having a command-line value, which is why load_options skips the default file for it.
TEST(Options, BuildersFromCommandLine) {
  EXPECT_EQ(
      opts_from_args("::1", 5, std::nullopt, "/cfg"),
      (Opts{
          .addr = "::1", .port = 5, .password = kDefaultPw, .config_path = "/cfg", .anon = false}));
  EXPECT_EQ(opts_from_args(std::nullopt, std::nullopt, "pw", std::nullopt),
            (Opts{.addr = {}, .port = {}, .password = "pw", .config_path = {}, .anon = false}));
  EXPECT_EQ(anonymous_opts_from_args("::1", 5, "pw", "/cfg"),
            (Opts{.addr = "::1", .port = 5, .password = {}, .config_path = "/cfg", .anon = true}));
}

TEST(Options, Describe) {
  EXPECT_EQ(describe(resolved("127.0.0.1", 11234, kDefaultPw)), "(127.0.0.1:11234)");
  // An IPv6 address gets no brackets, so the port follows as one more colon-separated part.
  EXPECT_EQ(describe(resolved("::1", 11234, "")), "(::1:11234)");
  EXPECT_EQ(describe(resolved("10.1.1.1", 1, "", "/home/ann/.morlenadmin")),
            "(10.1.1.1:1) using morlenadmin file at [/home/ann/.morlenadmin]");
}

TEST_F(OptionsTest, HomeDirectoryRule) {
  EXPECT_EQ(home_directory(), dir_.string());
  ::setenv("HOME", "", 1);
  const passwd* entry = ::getpwuid(::getuid());
  // Repeats the fallback rule by hand: no user entry, or an empty directory in it, gives nothing.
  // The path is copied because getpwuid returns shared static storage.
  std::optional<std::string> expected;
  if (entry != nullptr && entry->pw_dir != nullptr && *entry->pw_dir != '\0') {
    expected = entry->pw_dir;
  }
  EXPECT_EQ(home_directory(), expected);
}

TEST_F(OptionsTest, HomeWithTrailingSlashNamesTheFileWithOneSlash) {
  default_file(R"({"port": 7})");
  ::setenv("HOME", (dir_.string() + "/").c_str(), 1);
  // An anonymous record with no values is what makes load_options look in the home directory; a
  // standard record would stop at its default password.
  auto result = load(anonymous_opts_from_args({}, {}, {}, {}));
  ASSERT_TRUE(result.ok()) << result.error().message();
  // The default password is back although the command line was anonymous: the file replaces the
  // whole record, and its missing "anon" reads as false.
  EXPECT_EQ(*result, resolved("127.0.0.1", 7, kDefaultPw, (dir_ / ".morlenadmin").string()));
}

TEST_F(OptionsTest, ResolvesCommandLineAndFile) {
  const std::string addr_only = write("addr_only.json", R"({"addr": "10.1.1.1"})");
  const std::string anon = write("anon.json", R"({"anon": true})");
  const std::string anon_pw = write("anon_pw.json", R"({"anon": true, "password": "pw"})");
  // The string "port" and null "anon" inside "y" would be type errors at the top level. One object
  // deeper they are ignored, because the reader matches known keys only while a single container
  // is open.
  const std::string extra = write(
      "extra.json", R"({"addr": "::1", "port": 9, "morlenadminPath": "/elsewhere", "x": [1, {}],
                        "y": {"port": "not read", "anon": null}, "password": null,
                        "z": [true, null, -1, 2.5, "s"], "t": false, "u": 1.5, "v": -2})");
  const std::string missing = (dir_ / "missing.json").string();
  // The expected port is 0, not 11234: the default replaces an absent port, and a zero is present.
  const std::string port_minus_zero = write("port_minus_zero.json", R"({"port": -0})");
  const std::string port_max = write("port_max.json", R"({"port": 65535})");
  // Here "anon" is false rather than null, since it is the one known key that refuses null.
  const std::string nulls =
      write("nulls.json", R"({"addr": null, "port": null, "password": null, "anon": false})");
  // Exactly at the size limit: still read.
  std::string at_limit = R"({"port": 1})";
  // Trailing spaces are valid JSON, so the padding brings the file to 1048576 bytes without
  // changing its meaning. The size check uses "greater than", so this length passes.
  at_limit.resize(kMaxConfigFileSize, ' ');
  const std::string largest = write("largest.json", at_limit);
  struct Case {
    const char* name;
    std::optional<Opts> cli;
    std::string file;  // written as ~/.morlenadmin when not empty
    ConnectionOptions expected;
  };
  // The row "config path replaces the command line" shows that nothing is merged: the file holds
  // just an address, so port 5000 and password "pw" are lost and 11234 and the default password
  // come back. A missing file, by contrast, keeps the command-line address 10.0.0.9.
  const Case cases[] = {
      {"no record, no file", std::nullopt, "", resolved("127.0.0.1", 11234, kDefaultPw)},
      {"no options, no file", opts_from_args({}, {}, {}, {}), "",
       resolved("127.0.0.1", 11234, kDefaultPw)},
      {"anonymous port only", anonymous_opts_from_args({}, 4000, "ignored", {}),
       R"({"addr": "10.9.9.9"})", resolved("127.0.0.1", 4000, "")},
      {"standard options never read the default file", opts_from_args({}, {}, {}, {}),
       R"({"addr": "10.9.9.9"})", resolved("127.0.0.1", 11234, kDefaultPw)},
      {"anonymous reads the default file", anonymous_opts_from_args({}, {}, {}, {}),
       R"({"addr": "10.9.9.9", "port": 7, "password": "secret"})",
       resolved("10.9.9.9", 7, "secret", (dir_ / ".morlenadmin").string())},
      {"anonymous, no file", anonymous_opts_from_args({}, {}, {}, {}), "",
       resolved("127.0.0.1", 11234, "")},
      {"config path replaces the command line", opts_from_args("1.2.3.4", 5000, "pw", addr_only),
       "", resolved("10.1.1.1", 11234, kDefaultPw, addr_only)},
      {"anon in file", opts_from_args({}, {}, {}, anon), "",
       resolved("127.0.0.1", 11234, "", anon)},
      {"password wins over anon", opts_from_args({}, {}, {}, anon_pw), "",
       resolved("127.0.0.1", 11234, "pw", anon_pw)},
      {"extra keys and path ignored", opts_from_args({}, {}, {}, extra), "",
       resolved("::1", 9, kDefaultPw, extra)},
      {"missing file uses the command line", opts_from_args("10.0.0.9", {}, {}, missing), "",
       resolved("10.0.0.9", 11234, kDefaultPw)},
      {"-0 is the port 0", opts_from_args({}, {}, {}, port_minus_zero), "",
       resolved("127.0.0.1", 0, kDefaultPw, port_minus_zero)},
      {"null counts as absent", opts_from_args("10.0.0.9", 5000, "pw", nulls), "",
       resolved("127.0.0.1", 11234, kDefaultPw, nulls)},
      {"65535 is a port", opts_from_args({}, {}, {}, port_max), "",
       resolved("127.0.0.1", 65535, kDefaultPw, port_max)},
      {"a file of exactly the size limit", opts_from_args({}, {}, {}, largest), "",
       resolved("127.0.0.1", 1, kDefaultPw, largest)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the default file of the previous row, which would otherwise feed the next anonymous
    // case. Removing a file that is not there is no error.
    fs::remove(dir_ / ".morlenadmin");
    if (!c.file.empty()) default_file(c.file);
    auto result = load(c.cli);
    ASSERT_TRUE(result.ok()) << result.error().message();
    EXPECT_EQ(*result, c.expected);
  }
}

TEST_F(OptionsTest, RejectsBadConfigFiles) {
  struct Case {
    // A view with its own length, because some rows hold NUL bytes that would cut a C string
    // short; those rows use the sv suffix.
    std::string_view content;
    // An empty detail matches because find("") succeeds at position 0 of whatever message there
    // is.
    const char* detail;  // expected inside the message; empty: any reader text
  };
  const Case cases[] = {
      {R"({"port": 65536})", "65536"},
      {R"({"port": -1})", "-1"},
      {R"({"port": "11234"})", "port"},
      {R"({"port": 1.0})", "port"},
      {R"({"anon": null})", "anon"},
      {R"({"anon": 1})", "anon"},
      {R"({"addr": 5})", "addr"},
      {R"({"password": ["x"]})", "password"},
      {R"({"addr": {}})", "addr"},
      {R"({"morlenadminPath": 5})", "morlenadminPath"},
      {"", ""},
      {"   ", ""},
      {R"({"addr": "1.2.3.4"} x)", ""},
      {R"({"addr": "1.2.3.4",})", ""},
      {R"([{"addr": "1.2.3.4"}])", "object"},
      {R"("1.2.3.4")", "object"},
      {R"({"port": 1, "port": 2})", "duplicate key \"port\""},
      {R"({"x": {"a": 1, "a": 2}})", "duplicate key \"a\""},
      {"{\"addr\": \"\xff\"}", ""},
      // A NUL byte ends the reader's input; what follows must not pass unread.
      {"{\"port\": 1}\0{\"port\": 2} [["sv, "line 1, column 12"},
      {"{\"port\": 1}\n \0"sv, "line 2, column 2: invalid character NUL"},
      {"{\"password\": \"a\0b\"}"sv, "NUL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    // The file is named through config_path, since a standard record does not consult the default
    // file.
    auto result = load(opts_from_args({}, {}, {}, write("bad.json", std::string(c.content))));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), AdminError::Kind::BadConfigFile);
    // rfind with position 0 can match just at the start, so this checks the prefix without
    // searching the whole message.
    EXPECT_EQ(result.error().message().rfind("Bad config file: JSON parse error: ", 0), 0u);
    EXPECT_NE(result.error().message().find(c.detail), std::string::npos)
        << result.error().message();
  }
}

TEST_F(OptionsTest, BadConfigFileMessagesDoNotShowThePassword) {
  // Each is a fault of the reader's token scanner, met inside or just after
  // the password string. What the reader expected instead still shows.
  struct Case {
    std::string_view content;
    // Compared with the end of the message, so token text left after the wording would fail the
    // case.
    std::string_view ending;
  };
  // In the last row the unreadable token is a key. The text from "; last read: '" on is cut, then
  // "; expected string literal" is added back from the fixed list, so the hint survives without
  // the key.
  const Case cases[] = {
      {R"({"password": "hunter2)", "missing closing quote"},
      {R"({"password": "hunter2\u12"})", "must be followed by 4 hex digits"},
      {"{\"password\": \"hunter2\t\"}", "must be escaped to \\u0009 or \\t"},
      {"{\"password\": \"hunter2\xff\"}", "invalid string: ill-formed UTF-8 byte"},
      {R"({"password": "hunter2\q"})", "forbidden character after backslash"},
      {R"({"hunter2\q": 1})", "forbidden character after backslash; expected string literal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    auto result = load(opts_from_args({}, {}, {}, write("bad.json", std::string(c.content))));
    ASSERT_FALSE(result.ok());
    const std::string message = result.error().message();
    // Looks for a part of the word, so a token that is cut short but still shown is caught too.
    EXPECT_EQ(message.find("hunter"), std::string::npos) << message;
    EXPECT_NE(message.find("line 1, column "), std::string::npos) << message;
    EXPECT_TRUE(message.ends_with(c.ending)) << message;
  }
}

// A syntax error the reader's scanner meets keeps its wording, line, column
// and what was expected there (the token read is left out), without the
// library's tag.
TEST_F(OptionsTest, SyntaxErrorsNameWhatWasExpected) {
  // Columns count from 1 and point at the stray character. In the first row the object fills
  // columns 1 to 19 and a space is column 20, so the x is at 21.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"addr": "1.2.3.4"} x)",
       "column 21: syntax error while parsing value - "
       "invalid literal; expected end of input"},
      {R"({"addr" x})",
       "column 9: syntax error while parsing object separator - "
       "invalid literal; expected ':'"},
      {R"({"x": [1 x]})",
       "column 10: syntax error while parsing array - "
       "invalid literal; expected ']'"},
      {R"({"password": "hunter2" x})",
       "column 24: syntax error while parsing object - "
       "invalid literal; expected '}'"},
  };
  for (const auto& [content, detail] : cases) {
    auto result = load(opts_from_args({}, {}, {}, write("bad.json", std::string(content))));
    ASSERT_FALSE(result.ok()) << content;
    // Full equality also proves that the library's bracketed tag is gone from the front.
    EXPECT_EQ(result.error().message(),
              "Bad config file: JSON parse error: parse error at line 1, " + std::string(detail));
  }
}

TEST_F(OptionsTest, UnreadableFilesAreReadErrors) {
  // One byte over the limit, so the size from fstat is enough to refuse it before reading.
  const std::string large = write("large.json", std::string(kMaxConfigFileSize + 1, ' '));
  struct Case {
    std::string path;
    std::string message;
  };
  // /dev/zero has no size to check and no end, so the count of bytes read stops it: 128 chunks of
  // 8192 reach the limit exactly and the next one passes it. A path below a regular file gives
  // ENOTDIR, not ENOENT, so it is an error rather than a missing file.
  const Case cases[] = {
      {dir_.string(), "Error reading config file: Is a directory"},
      {large, "Error reading config file: file is larger than 1048576 bytes"},
      {"/dev/zero", "Error reading config file: file is larger than 1048576 bytes"},
      {(dir_ / "large.json" / "x").string(), "Error reading config file: Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto result = load(opts_from_args({}, {}, {}, c.path));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), AdminError::Kind::ConfigFileRead);
    EXPECT_EQ(result.error().message(), c.message);
  }
}

// A config file may be a pipe (`-c <(...)`) or a device: it is read to its
// end, which must come within the size and time limits.
TEST_F(OptionsTest, PipesAndDevicesAreReadWithinLimits) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  // A pipe named through /dev/fd, as a shell's process substitution does.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string_view json = R"({"port": 1234})";
  // The text is small enough for the pipe's buffer, so the write completes with no reader running.
  // The write end is closed before load, or the reader would wait for an end until its time limit.
  ASSERT_EQ(::write(ends[1], json.data(), json.size()), static_cast<ssize_t>(json.size()));
  ::close(ends[1]);
  auto from_pipe = load(opts_from_args({}, {}, {}, "/dev/fd/" + std::to_string(ends[0])));
  ::close(ends[0]);
  ASSERT_TRUE(from_pipe.ok()) << from_pipe.error().message();
  EXPECT_EQ(from_pipe->port, 1234);

  // A pipe has no size to look at: the limit holds on the bytes read, up to
  // exactly kMaxConfigFileSize. The writer may meet a closed end.
  ::signal(SIGPIPE, SIG_IGN);
  // 1048576 bytes must be accepted and 1048577 refused.
  for (const std::size_t size : {kMaxConfigFileSize, kMaxConfigFileSize + 1}) {
    std::string text = R"({"port": 1})";
    text.resize(size, ' ');
    ASSERT_EQ(::pipe(ends), 0);
    // A separate thread, because this much text normally exceeds a pipe's buffer and the write
    // would block until load reads. text is borrowed by reference and stays valid because of the
    // join below.
    std::thread writer([&text, fd = ends[1]] {
      for (std::size_t at = 0; at < text.size();) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        // With SIGPIPE ignored, writing to a pipe whose readers are gone returns -1 here instead
        // of ending the process.
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      ::close(fd);
    });
    auto read = load(opts_from_args({}, {}, {}, "/dev/fd/" + std::to_string(ends[0])));
    ::close(ends[0]);
    // Joined after the read end is closed: if load gave up early, an open read end could leave the
    // writer blocked on a full pipe and this join waiting with it.
    writer.join();
    if (size == kMaxConfigFileSize) {
      ASSERT_TRUE(read.ok()) << read.error().message();
      EXPECT_EQ(read->port, 1);
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error().message(),
                "Error reading config file: file is larger than 1048576 bytes");
    }
  }

  // A named FIFO waits for its writer, which may come after the reader.
  std::thread late_writer([&] {
    // Gives the reader time to open the FIFO first. Its reads then return 0 with no writer there,
    // which must not be taken for the end of the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Opened without blocking, until a reader is there or for 10 s: a reader
    // that already gave up must not leave this thread waiting for ever.
    const std::string_view text = R"({"port": 4321})";
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int fd = -1;
    // A non-blocking open for writing fails with ENXIO while the FIFO has no reader, so that error
    // alone is retried; another one ends the loop with fd negative.
    while ((fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO &&
           std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd >= 0) {
      // EXPECT rather than ASSERT, so that a short write still reaches close, which gives the
      // reader its end.
      EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
      ::close(fd);
    }
  });
  auto from_fifo = load(opts_from_args({}, {}, {}, fifo));
  // Joined before the assertions: an ASSERT that returned with the thread still joinable would end
  // the process.
  late_writer.join();
  ASSERT_TRUE(from_fifo.ok()) << from_fifo.error().message();
  EXPECT_EQ(from_fifo->port, 4321);

  // An empty device is an empty file: not a valid config.
  auto empty = load(opts_from_args({}, {}, {}, "/dev/null"));
  ASSERT_FALSE(empty.ok());
  // The read itself succeeds, as a zero-length read from something other than a FIFO is the end.
  // The empty text then fails in parse_config.
  EXPECT_EQ(empty.error().kind(), AdminError::Kind::BadConfigFile);

  // A FIFO that no writer opens, and one whose writer never ends it: the time
  // limit.
  auto no_writer = read_config_file(fifo, std::chrono::milliseconds(50));
  ASSERT_FALSE(no_writer.ok());
  // The limit is rounded up to whole seconds for the message, so 50 ms reads as 1 s.
  // read_config_file is called directly because load would use the default limit of 60 s.
  EXPECT_EQ(no_writer.error().message(), "Error reading config file: no end of file within 1 s");
  // A writer that holds the pipe open without ending it: the time limit.
  const int held = ::open(fifo.c_str(), O_RDWR);
  // Opened for both reading and writing, so the open need not wait for a peer and this descriptor
  // counts as a writer.
  ASSERT_GE(held, 0);
  ASSERT_EQ(::write(held, "{", 1), 1);
  // After the single byte, reads fail with EAGAIN instead of returning 0, since a writer is still
  // there. No hang-up comes either, so the wait runs out.
  auto stalled = read_config_file(fifo, std::chrono::milliseconds(50));
  ::close(held);
  ASSERT_FALSE(stalled.ok());
  EXPECT_EQ(stalled.error().message(), "Error reading config file: no end of file within 1 s");
}

}  // namespace
}  // namespace vvv
