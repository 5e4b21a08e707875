/*
 * Reads options as text or as range-checked whole numbers, and gathers frames with their names.
 */
#include <charconv>

#include "examples/vxcam/command.h"

namespace vxcam::example {

std::string Request::Text(const std::string& option, const std::string& fallback) const {
  const auto found = options.find(option);
  return found == options.end() ? fallback : found->second;
}

int Request::Number(const std::string& option, int fallback, int low, int high) const {
  if (!options.contains(option)) return fallback;
  const std::string& text = options.at(option);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number that fills the text leaves end at the string's closing null, so "12x" stops at 'x'
  // and fails, as do empty text and overflow.
  if (error != std::errc() || *end || value < low || value > high) {
    Fail(option + " takes a number from " + std::to_string(low) + " to " + std::to_string(high));
  }
  return value;
}

void TakeEvery(Request& request, std::string name, Picture frame) {
  // One push to each list keeps names in step with frames.
  request.frames.push_back(std::move(frame));
  request.names.push_back(std::move(name));
}

}  // namespace vxcam::example
