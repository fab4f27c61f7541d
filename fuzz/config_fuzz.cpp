// Fuzzes the config-file reader (~/.morlenadmin) with arbitrary bytes.
//
// parse_config() must return a record or BadConfigFile, never throw, crash
// or hang. When it accepts a text, a plain JSON parse of the same text must
// agree: an object whose five known keys hold exactly the record's values.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "admin/options.h"
#include "fuzz_check.h"

namespace {

using nlohmann::json;

// The record's text field next to the document's: absent and null both mean
// nothing.
bool same_text(const json& doc, const char* key, const std::optional<std::string>& field) {
  auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return !field.has_value();
  return it->is_string() && field.has_value() && it->get<std::string>() == *field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vvv;
  const std::string_view text = fuzz::as_text(data, size);
  auto opts = parse_config(text);
  if (!opts) {
    FUZZ_CHECK(opts.error().kind() == AdminError::Kind::BadConfigFile);
    return 0;
  }
  // The reference reader below stops at a NUL byte too, so it cannot judge those.
  FUZZ_CHECK(text.find('\0') == std::string_view::npos);
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::exception&) {
    FUZZ_CHECK(!"a text parse_config accepts must be JSON");
  }
  FUZZ_CHECK(doc.is_object());
  FUZZ_CHECK(same_text(doc, "addr", opts->addr));
  FUZZ_CHECK(same_text(doc, "password", opts->password));
  FUZZ_CHECK(same_text(doc, "morlenadminPath", opts->config_path));
  auto port = doc.find("port");
  if (port == doc.end() || port->is_null()) {
    FUZZ_CHECK(!opts->port.has_value());
  } else {
    // -0 is the integer 0, which the JSON library keeps as a signed number.
    FUZZ_CHECK(port->is_number_integer() && opts->port.has_value());
    FUZZ_CHECK(port->get<std::int64_t>() >= 0 && port->get<std::uint64_t>() == *opts->port);
  }
  auto anon = doc.find("anon");
  if (anon == doc.end()) {
    FUZZ_CHECK(!opts->anon);
  } else {
    FUZZ_CHECK(anon->is_boolean() && anon->get<bool>() == opts->anon);
  }
  return 0;
}
