// ErrorReport: the program-wide failure value.
//
// A report is a message plus an ordered chain of causes, outermost first.
// Every failure that reaches a command is turned into one; the front end is
// the only place that prints it (message on the first line, each cause on a
// line of its own). Wrapping a report makes it the first cause of a new one:
//
//   ErrorReport("Key does not parse").caused_by(ErrorReport("Wrong string format"))
//
// gives the message "Key does not parse" with the single cause
// "Wrong string format". Reports are plain values: cheap to move, safe to copy.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vvv {

class ErrorReport {
 public:
  explicit ErrorReport(std::string message) : message_(std::move(message)) {}

  // The outermost message.
  const std::string& message() const { return message_; }
  // The causes, outermost first; may be empty.
  const std::vector<std::string>& causes() const { return causes_; }

  // Appends `cause` (its message, then its own causes) to the end of the chain.
  ErrorReport caused_by(const ErrorReport& cause) && {
    causes_.push_back(cause.message_);
    causes_.insert(causes_.end(), cause.causes_.begin(), cause.causes_.end());
    return std::move(*this);
  }
  ErrorReport caused_by(std::string cause) && {
    causes_.push_back(std::move(cause));
    return std::move(*this);
  }

  // A new report with `message` whose chain is this report followed by its causes.
  ErrorReport wrap(std::string message) const& {
    return ErrorReport(std::move(message)).caused_by(*this);
  }

  friend bool operator==(const ErrorReport&, const ErrorReport&) = default;

 private:
  std::string message_;
  std::vector<std::string> causes_;
};

}  // namespace vvv
