/*
 * Turns command-line texts into a typed Dict in three passes: split and collect by name, match
 * against the declared arguments, then convert. The map of Given entries links the passes: the
 * second sets each entry's declaration, and the third refuses entries left without one.
 */
#include "tool/commands/convert_args.h"

#include <map>
#include <string_view>

#include "bencode/text.h"

namespace vvv {
namespace {

struct Given {
  std::string value;
  const Arg* declared = nullptr;  // the function's argument of this name, once matched
};

std::string shown(std::string_view name, std::string_view value) {
  std::string text(name);
  text += " (--";
  text += name;
  text += '=';
  text += value;
  text += ')';
  return text;
}

}  // namespace

Result<Dict> convert_args(const Func& func, const std::vector<std::string>& args) {
  // Sorted by name, which fixes the order in which the last pass converts and reports errors.
  std::map<std::string, Given, std::less<>> given;
  for (const std::string& text : args) {
    // The search starts behind the "--", so "--s=b=c" splits at index 3 into "s" and "b=c". A text
    // shorter than two bytes finds nothing.
    const std::size_t eq = text.find('=', 2);
    if (text.size() < 2 || text.compare(0, 2, "--") != 0 || eq == std::string::npos) {
      return ErrorReport("unexpected argument " + text);
    }
    std::string name = text.substr(2, eq - 2);
    std::string value = text.substr(eq + 1);
    if (given.count(name) != 0) return ErrorReport("repeated argument " + shown(name, value));
    given.emplace(std::move(name), Given{std::move(value)});
  }

  for (const Arg& arg : func.args) {
    const auto it = given.find(arg.name);
    if (it != given.end()) {
      // Points into func.args, which outlives this map.
      it->second.declared = &arg;
    } else if (arg.required) {
      return ErrorReport("missing required argument --" + arg.name + "=<" +
                         std::string(arg_type_name(arg.type)) + ">");
    }
  }

  Dict out;
  for (auto& [name, arg] : given) {
    if (arg.declared == nullptr) {
      return ErrorReport("argument " + shown(name, arg.value) + " is not expected");
    }
    // Strings skip the parser, so "5" stays text and quotes are kept.
    if (arg.declared->type == ArgType::String) {
      out.insert_or_assign(name, Value(std::move(arg.value)));
      continue;
    }
    auto parsed = parse_text(arg.value);
    if (!parsed) return std::move(parsed).error();
    const std::string_view expected = arg_type_name(arg.declared->type);
    // Kinds are compared by name, so arg_type_name() and kind_name() must spell them alike.
    if (parsed->kind_name() != expected) {
      return ErrorReport("argument " + shown(name, arg.value) + " is the wrong type, expected " +
                         std::string(expected) + " got " + std::string(parsed->kind_name()));
    }
    out.insert_or_assign(name, std::move(*parsed));
  }
  return out;
}

}  // namespace vvv
