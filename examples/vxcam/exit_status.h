// How the program ends.
#pragma once

#include <string>

namespace vxcam::example {

// It wrote what was asked for; it wrote nothing, or could not say what it wrote, and said why in
// one line; it wrote one of the inputs as it came, and said why; or it failed as it wrote the file
// in place, and left it cut short, or left a part of it on a block device, or wrote a file whose
// flush to its disk failed, which may then hold something else after a power cut.
enum ExitStatus { kDone = 0, kNothingWritten = 1, kWroteAnInput = 2, kLeftCutShort = 3 };

// Prints one line and ends the program. Call it only while no module exists.
[[noreturn]] void Fail(const std::string& reason, ExitStatus status = kNothingWritten);

}  // namespace vxcam::example
