#include "examples/vxcam/command.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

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
  if (error != std::errc() || *end || value < low || value > high) {
    Fail(option + " takes a number from " + std::to_string(low) + " to " + std::to_string(high));
  }
  return value;
}

std::string BeautySensorList() {
  std::string list;
  for (const char* sensor : kBeautySensors)
    list += (list.empty() ? "" : ", ") + std::string(sensor);
  return list;
}

void Fail(const std::string& reason) {
  std::fprintf(stderr, "vxcam: %s\n", reason.c_str());
  std::exit(kNothingWritten);
}

}  // namespace vxcam::example
