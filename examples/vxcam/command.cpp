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

void TakeEvery(Request& request, std::string path, Picture frame) {
  request.frames.push_back(std::move(frame));
  request.paths.push_back(std::move(path));
}

std::string Grouped(uint64_t count) {
  const std::string digits = std::to_string(count);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string SizeText(const Picture& picture) {
  return std::to_string(picture.width) + "x" + std::to_string(picture.height);
}

void Fail(const std::string& reason) {
  std::fprintf(stderr, "vxcam: %s\n", reason.c_str());
  std::exit(kNothingWritten);
}

}  // namespace vxcam::example
