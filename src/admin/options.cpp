#include "admin/options.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/use_awaitable.hpp>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>
#include <vector>

#include "base/utf8.h"

namespace vvv {
namespace {

using json = nlohmann::json;

std::string system_error_text(int error) {
  return std::error_code(error, std::system_category()).message();
}

// Closes a file descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// What the JSON reader can say it expected, after "; expected ", where its
// scanner could not read a token: a key, the ':' after it, the end of an
// object or an array, or the end of the input.
constexpr std::string_view kExpectedTokens[] = {"string literal", "':'", "'}'", "']'",
                                                "end of input"};

// A SAX handler that fills an Opts from the top-level object, refusing a key
// repeated in any object and any value of the wrong JSON type.
class OptsReader final : public json::json_sax_t {
 public:
  Opts opts;
  std::string error;

  bool null() override {
    if (const Slot s = slot(); s != Slot::Field) return s == Slot::Ignored;
    if (key_ == "anon") return type_error();
    if (key_ == "port") {
      opts.port.reset();
    } else {
      text_field()->reset();
    }
    return true;
  }
  bool boolean(bool value) override {
    if (const Slot s = slot(); s != Slot::Field) return s == Slot::Ignored;
    if (key_ != "anon") return type_error();
    opts.anon = value;
    return true;
  }
  bool number_integer(number_integer_t value) override {
    if (const Slot s = slot(); s != Slot::Field) return s == Slot::Ignored;
    if (key_ != "port") return type_error();
    // Only negative values and -0 arrive here; -0 is the integer 0.
    if (value != 0) return port_out_of_range(std::to_string(value));
    opts.port = 0;
    return true;
  }
  bool number_unsigned(number_unsigned_t value) override {
    if (const Slot s = slot(); s != Slot::Field) return s == Slot::Ignored;
    if (key_ != "port") return type_error();
    if (value > 65535) return port_out_of_range(std::to_string(value));
    opts.port = static_cast<std::uint16_t>(value);
    return true;
  }
  bool number_float(number_float_t /*value*/, const string_t& /*text*/) override {
    if (const Slot s = slot(); s != Slot::Field) return s == Slot::Ignored;
    return type_error();
  }
  bool string(string_t& value) override {
    if (const Slot s = slot(); s != Slot::Field) return s == Slot::Ignored;
    std::optional<std::string>* field = text_field();
    if (field == nullptr) return type_error();
    *field = std::move(value);
    return true;
  }
  bool binary(binary_t& /*value*/) override {
    if (const Slot s = slot(); s != Slot::Field) return s == Slot::Ignored;
    return type_error();
  }
  bool start_object(std::size_t /*elements*/) override {
    if (!stack_.empty() && slot() == Slot::Field) return type_error();
    stack_.emplace_back(std::set<std::string>());
    return true;
  }
  bool key(string_t& value) override {
    if (!stack_.back()->insert(value).second) {
      error = fmt::format("duplicate key \"{}\"", value);
      return false;
    }
    if (stack_.size() == 1) key_ = value;
    return true;
  }
  bool end_object() override {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t /*elements*/) override {
    if (const Slot s = slot(); s != Slot::Ignored) return s == Slot::Field && type_error();
    stack_.emplace_back(std::nullopt);
    return true;
  }
  bool end_array() override {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                   const json::exception& ex) override {
    // Drop the library's "[json.exception.parse_error.101] " tag.
    std::string_view what = ex.what();
    if (auto end = what.find("] "); !what.empty() && what.front() == '[' && end != what.npos) {
      what.remove_prefix(end + 2);
    }
    // And the text of the token being read ("; last read: '...'"): a
    // malformed password string would be printed in the clear. The line and
    // column stay, and so does what the reader expected in its place, which
    // it names from a fixed set after the token.
    constexpr std::string_view kLastRead = "; last read: '";
    const auto token = what.find(kLastRead);
    if (token == what.npos) {
      error = std::string(what);
      return false;
    }
    error = std::string(what.substr(0, token));
    for (const std::string_view expected : kExpectedTokens) {
      const std::string tail = "'; expected " + std::string(expected);
      if (what.size() >= token + kLastRead.size() + tail.size() && what.ends_with(tail)) {
        error += tail.substr(1);
        break;
      }
    }
    return false;
  }

 private:
  // Where a value event lands: outside any object (the document is not an
  // object), on one of the five known top-level keys, or somewhere ignored.
  enum class Slot { Invalid, Field, Ignored };
  Slot slot() {
    if (stack_.empty()) {
      error = "expected a JSON object";
      return Slot::Invalid;
    }
    return stack_.size() == 1 && is_known_key() ? Slot::Field : Slot::Ignored;
  }
  bool is_known_key() const {
    return key_ == "addr" || key_ == "port" || key_ == "password" || key_ == "morlenadminPath" ||
           key_ == "anon";
  }
  std::optional<std::string>* text_field() {
    if (key_ == "addr") return &opts.addr;
    if (key_ == "password") return &opts.password;
    if (key_ == "morlenadminPath") return &opts.config_path;
    return nullptr;
  }
  bool type_error() {
    if (key_ == "port") {
      error = "invalid type for \"port\": expected an integer from 0 to 65535 or null";
    } else if (key_ == "anon") {
      error = "invalid type for \"anon\": expected true or false";
    } else {
      error = fmt::format("invalid type for \"{}\": expected a string or null", key_);
    }
    return false;
  }
  bool port_out_of_range(const std::string& value) {
    error = fmt::format("invalid value for \"port\": {} is not in 0..65535", value);
    return false;
  }

  // One entry per open container: the keys seen so far for an object,
  // nothing for an array.
  std::vector<std::optional<std::set<std::string>>> stack_;
  // The last key of the top-level object.
  std::string key_;
};

}  // namespace

Opts opts_from_args(std::optional<std::string> address, std::optional<std::uint16_t> port,
                    std::optional<std::string> password, std::optional<std::string> config_path) {
  return Opts{
      .addr = std::move(address),
      .port = port,
      .password = password ? std::move(password) : std::string(kDefaultPassword),
      .config_path = std::move(config_path),
      .anon = false,
  };
}

Opts anonymous_opts_from_args(std::optional<std::string> address, std::optional<std::uint16_t> port,
                              std::optional<std::string> /*password*/,
                              std::optional<std::string> config_path) {
  return Opts{
      .addr = std::move(address),
      .port = port,
      .password = std::nullopt,
      .config_path = std::move(config_path),
      .anon = true,
  };
}

std::string describe(const ConnectionOptions& options) {
  std::string text = fmt::format("({}:{})", options.addr, options.port);
  if (options.used_config_file) {
    text += fmt::format(" using morlenadmin file at [{}]", *options.used_config_file);
  }
  return text;
}

std::optional<std::string> home_directory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::string(home);
  }
  long size_hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size_hint > 0 ? static_cast<std::size_t>(size_hint) : 4096);
  while (true) {
    passwd entry{};
    passwd* found = nullptr;
    int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (std::size_t{1} << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0') {
      return std::nullopt;
    }
    return std::string(found->pw_dir);
  }
}

Result<Opts, AdminError> parse_config(std::string_view text) {
  // The JSON reader takes a NUL byte outside a string for the end of its
  // input, which would let anything after it pass unread. JSON has no place
  // for a raw NUL byte at all (in a string it must be escaped).
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    const std::string_view before = text.substr(0, nul);
    const std::size_t line_start = before.rfind('\n') + 1;  // npos + 1 == 0
    return fail(AdminError::BadConfigFile{
        fmt::format("parse error at line {}, column {}: invalid character NUL",
                    std::count(before.begin(), before.end(), '\n') + 1, nul - line_start + 1)});
  }
  OptsReader reader;
  bool ok = false;
  try {
    ok = json::sax_parse(text, &reader, json::input_format_t::json, /*strict=*/true,
                         /*ignore_comments=*/false);
  } catch (const std::exception& ex) {
    reader.error = ex.what();
  }
  if (!ok) return fail(AdminError::BadConfigFile{reader.error});
  return std::move(reader.opts);
}

Result<std::optional<std::string>, AdminError> read_config_file(
    const std::string& path, std::chrono::milliseconds time_limit) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer, and reading a pipe
  // or a terminal must not wait past the time limit.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return fail(AdminError::ConfigFileRead{system_error_text(errno)});
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0)
    return fail(AdminError::ConfigFileRead{system_error_text(errno)});
  if (S_ISDIR(info.st_mode)) return fail(AdminError::ConfigFileRead{system_error_text(EISDIR)});
  const auto too_large = [] {
    return fail(AdminError::ConfigFileRead{
        fmt::format("file is larger than {} bytes", kMaxConfigFileSize)});
  };
  if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > kMaxConfigFileSize) {
    return too_large();
  }
  // A pipe (`-c <(...)`), a FIFO or a device has no size to check: it is read
  // until its end, as long as that comes within the size and time limits.
  const bool fifo = S_ISFIFO(info.st_mode);
  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  // Waits until the descriptor can be read; nothing when the time is up.
  const auto wait_readable = [&]() -> Result<std::optional<short>, AdminError> {
    while (true) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::optional<short>();
      pollfd wait{.fd = fd.get(), .events = POLLIN, .revents = 0};
      const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno != EINTR) {
        return fail(AdminError::ConfigFileRead{system_error_text(errno)});
      }
      if (ready > 0) return std::optional<short>(wait.revents);
    }
  };
  const auto timed_out = [&] {
    return fail(AdminError::ConfigFileRead{
        fmt::format("no end of file within {} s",
                    std::chrono::ceil<std::chrono::seconds>(time_limit).count())});
  };
  std::string content;
  char chunk[8192];
  while (true) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      return fail(AdminError::ConfigFileRead{system_error_text(errno)});
    }
    if (n > 0) {
      content.append(chunk, static_cast<std::size_t>(n));
      // A regular file may have grown since fstat.
      if (content.size() > kMaxConfigFileSize) return too_large();
      continue;
    }
    // Nothing to read yet (n < 0), or the end (n == 0). A FIFO also reads as
    // ended while no writer has it open, before its first writer too: wait
    // for data or for the hang-up that follows the last writer's close.
    if (n == 0 && !fifo) break;
    auto ready = wait_readable();
    if (!ready) return std::move(ready).error();
    if (!*ready) return timed_out();
    if (n == 0 && (**ready & POLLIN) == 0) break;
  }
  return std::optional<std::string>(std::move(content));
}

ConnectionOptions resolve_options(const Opts& record, std::optional<std::string> used_config_file) {
  std::string password;
  if (record.password) {
    password = *record.password;
  } else if (!record.anon) {
    password = kDefaultPassword;
  }
  return ConnectionOptions{
      .addr = record.addr.value_or(std::string(kDefaultAddress)),
      .port = record.port.value_or(kDefaultPort),
      .password = std::move(password),
      .used_config_file = std::move(used_config_file),
  };
}

namespace {

using ReadResult = Result<std::optional<std::string>, AdminError>;

// The config-file read as a task for the blocking-work pool. A plain
// function rather than a capturing lambda: its argument lives in its own
// coroutine frame, whichever thread ends up destroying it.
asio::awaitable<std::optional<ReadResult>> read_on_worker(std::string path) {
  co_return read_config_file(path);
}

}  // namespace

asio::awaitable<Result<ConnectionOptions, AdminError>> load_options(asio::any_io_executor blocking,
                                                                    std::optional<Opts> cli) {
  Opts record = cli ? std::move(*cli) : Opts{};
  const bool has_cli_value = record.addr || record.port || record.password;
  if (has_cli_value && !record.config_path) co_return resolve_options(record, std::nullopt);

  std::string path;
  if (record.config_path) {
    path = *record.config_path;
  } else if (auto home = home_directory()) {
    path = std::move(*home);
    if (path.back() != '/') path += '/';
    path += kConfigFileName;
  } else {
    co_return resolve_options(record, std::nullopt);
  }

  // The worker's result is wrapped in an optional: the spawn needs a default
  // value, and an empty one means the worker failed. The task is a named
  // local, not a temporary of the co_await expression: GCC 12 destroys such
  // temporaries twice.
  asio::awaitable<std::optional<ReadResult>> task =
      asio::co_spawn(blocking, read_on_worker(path), asio::use_awaitable);
  std::optional<ReadResult> read;
  try {
    read = co_await std::move(task);
  } catch (const std::exception&) {
    read.reset();
  }
  if (!read) co_return fail(AdminError::ConfigFileRead{"background task failed"});
  if (!*read) co_return std::move(*read).error();
  if (!read->value()) co_return resolve_options(record, std::nullopt);

  auto parsed = parse_config(*read->value());
  if (!parsed) co_return std::move(parsed).error();
  co_return resolve_options(*parsed, utf8_lossy(path));
}

}  // namespace vvv
