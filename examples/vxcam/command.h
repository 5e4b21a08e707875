// What a command of the example host is given, and what it gives back.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "examples/picture/picture.h"

namespace vxcam::example {

struct Request {
  // The value of an option such as "--sensor", or `fallback` when it was not given.
  std::string Text(const std::string& option, const std::string& fallback) const;
  int Number(const std::string& option, int fallback, int low, int high) const;

  std::vector<Picture> frames;  // all of one size
  std::map<std::string, std::string> options;
};

using Stream = std::vector<uint8_t>;  // a JPEG file's bytes

// Prints one line and ends the program. Call it only while no module exists.
[[noreturn]] void Fail(const std::string& reason);

// The commands, each in a file of its name. main.cpp has their table.
Stream Copy(Request& request);
Stream Hdr(Request& request);
Stream Burst(Request& request);
Stream Beautify(Request& request);

}  // namespace vxcam::example
