// What a command of the example host is given, and what it gives back.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "examples/picture/picture.h"
#include "examples/vxcam/exit_status.h"
#include "examples/vxcam/printable.h"
#include "examples/vxcam/size_text.h"

namespace vxcam::example {

struct Request {
  // The value of an option such as "--sensor", or `fallback` when it was not given.
  std::string Text(const std::string& option, const std::string& fallback) const;
  int Number(const std::string& option, int fallback, int low, int high) const;

  std::vector<Picture> frames;     // all of one size
  std::vector<std::string> names;  // of the files that `frames` were read from, in turn, as printed
  ColourProfile colour_profile;    // the first file's, which the result is given
  std::map<std::string, std::string> options;
};

// Given each frame as it is read, in the order of the command line, and keeps it in the request. A
// command that uses only some of its frames keeps only those, so as not to hold the others, and one
// that cannot work on a frame ends the program before the rest are read.
// `name` is the file's, as printed.
using Take = void (*)(Request& request, std::string name, Picture frame);
void TakeEvery(Request& request, std::string name, Picture frame);

// Told the first frame's size, as it is read (even and upright), and how many frames are given,
// before any pixel is decoded, so that a command ends the program where it cannot work at that size
// before the frames cost their time and memory. `name` is the first file's, as printed.
using SizeCheck = void (*)(const Request& request, size_t frame_count, const std::string& name,
                           int width, int height);

using Stream = ByteBlock;  // a JPEG file's bytes

struct Result {
  Stream stream;
  // Why the picture is one of the inputs as it came, as in "the merge failed: it shows the first
  // frame as it came"; empty when the command has done its work.
  std::string unchanged;
};

// Each buffer of vxcam's whose size a picture sets, as a frame or the stream, is made where a lack
// of memory for it is checked, and said in the command's one line; a lack in any other allocation
// of vxcam's ends it as memory_lack.h says. The library's own allocations fail as the library
// handles them.

// The commands, each in a file of its name, with the frames they keep. command_line.cpp has their
// table.
Result Copy(Request& request);
Result Hdr(Request& request);
void TakeHdrFrame(Request& request, std::string name, Picture frame);
Result Burst(Request& request);
void CheckBurstSize(const Request& request, size_t frame_count, const std::string& name, int width,
                    int height);
// A burst's picture is its frames less a crop, scaled back by one factor: burst refuses frames of
// which that would leave out more than this share of the longer side, those with a side shorter
// than LeastBurstSide().
inline constexpr int kMostBurstCutPercent = 5;
int LeastBurstSide();
Result Beautify(Request& request);

// The sensors that the sfb module has tuning for, the default first.
inline constexpr const char* kBeautySensors[] = {"imx298", "s5k3m2", "ov8858",  "ov5648",
                                                 "imx179", "s5k3p8", "s5k3p8sp"};
std::string BeautySensorList();  // "imx298, s5k3m2, ..."

}  // namespace vxcam::example
