/*
 * Turns the text of --confirm into a checked time and wraps it in a request. Absence of the option
 * is a success with no request, so callers must test for an error first and for an empty optional
 * second.
 */
#include "cli/confirm_option.h"

#include "printing/confirm.h"

namespace vantrelo {

TResult<std::chrono::seconds> ParseConfirmTime(std::string_view value) {
  if (value.empty()) return kDefaultConfirmTime;
  long long seconds = 0;
  // Six digits at most keep the sum under a million, so it cannot overflow before the range test.
  // Once false, `number` stays false: "1.5" and "+5" are refused, while "0090" gives 90.
  bool number = value.size() <= 6;
  for (char c : value) {
    number = number && c >= '0' && c <= '9';
    if (number) seconds = seconds * 10 + (c - '0');
  }
  if (!number || seconds < 1 || seconds > kMaxConfirmTime.count())
    return TError{"--confirm takes a whole number of seconds from 1 to " + std::to_string(kMaxConfirmTime.count()) +
                  ", not \"" + std::string(value.substr(0, 32)) + (value.size() > 32 ? "...\"." : "\".")};
  return std::chrono::seconds(seconds);
}

TResult<std::optional<TConfirmRequest>> ConfirmRequestOf(const TArguments& args,
                                                         std::function<void(const std::string&)> onWait) {
  std::string value;
  if (!args.GetLongOption("confirm", value)) return std::optional<TConfirmRequest>();
  const TResult<std::chrono::seconds> time = ParseConfirmTime(value);
  if (!time) return TError{time.Error().text + " Nothing was printed."};
  TConfirmRequest request;
  request.time = time.Value();
  request.onWait = std::move(onWait);
  return std::optional<TConfirmRequest>(std::move(request));
}

}  // namespace vantrelo
