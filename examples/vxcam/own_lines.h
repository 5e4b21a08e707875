// Where vxcam's own lines go, chosen with the output so that none of them lands in it.
#pragma once

#include <cstdio>

#include "examples/picture/save_file.h"

namespace vxcam::example {

// Chooses where vxcam says what it does, given the opened `output`: the line that says what was
// written goes to standard output, or to standard error where the output is, or may be, standard
// output's file (as where that cannot be looked at). Where the output is, or may be, standard
// error's file, descriptor 2 is given standard output's file instead, or nothing where that is the
// output's too, so that vxcam's notes and failures and the library's log go there from now on.
// The stream for the line, or null where both streams are the output's and the line goes nowhere.
// Once, on the main thread, before any module exists.
std::FILE* SayApartFrom(const OutputFile& output);

}  // namespace vxcam::example
