// How vxcam prints a name that it was given.
#pragma once

#include <string>
#include <string_view>

namespace vxcam::example {

// A name as vxcam prints it, on one line and with nothing that a terminal would act on, nor that
// would show the line around it in another order: a newline and a tab become \n and \t, a
// backslash \\, and each byte of any other control character (among them the bidirectional ones,
// and the line and paragraph separators), or byte that is not part of UTF-8, \xHH.
std::string Printable(std::string_view name);

// How a file named on the command line is printed; "-" is the standard stream `dash`.
inline std::string Named(const std::string& path, const char* dash) {
  return path == "-" ? dash : Printable(path);
}

}  // namespace vxcam::example
