// How vxcam prints a name that it was given.
#pragma once

#include <string>
#include <string_view>

namespace vxcam::example {

// A name as vxcam prints it, on one line and with nothing that a terminal would act on: a newline
// and a tab become \n and \t, a backslash \\, and any other control character, or byte that is not
// part of UTF-8, \xHH.
std::string Printable(std::string_view name);

// How a file named on the command line is printed; "-" is the standard stream `dash`.
inline std::string Named(const std::string& path, const char* dash) {
  return path == "-" ? dash : Printable(path);
}

}  // namespace vxcam::example
