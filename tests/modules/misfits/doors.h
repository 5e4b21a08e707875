// Every door of the library that takes a host's frame, each driven by one function, for the tables
// that hand them frames described in different ways.
#pragma once

#include <functional>
#include <ostream>
#include <span>
#include <vector>

#include "examples/picture/picture.h"
#include "vxcam/camera_image.h"

namespace vxcam::test {

// A frame as the door under test is given it, and the same pixels rightly described, for the event
// fields that must name its buffer as well and for reading the result back. The two differ only
// when `frame` is made not to fit.
struct Laid {
  camera_image_t frame;
  camera_image_t fitting;
};

// The frame under test, or another frame of the same event, which a table may lay out alike or
// leave packed and fitting: one that the door reads (a burst's), or one that only receives its
// result, whose picture the door is to write whole.
enum class Role { kUnderTest, kBeside, kOutput };

// Lays out a picture the way that the table lays out its frames. What it gives lasts as long as
// the table's cell.
using Lay = std::function<Laid(const Picture&, Role)>;

// Whether the door reported success, and what it gave: the bytes of the picture that it wrote,
// its stream, or its answer. Nothing when it failed.
struct Outcome {
  bool ok = false;
  std::vector<uint8_t> result;
};

// Hands the door's frames to a new instance, as `lay` lays them out. A door that shows how frames
// of two layouts meet (motion detection's after a packed pair) packs the others itself.
using Pass = std::function<Outcome(const Lay& lay)>;

struct Door {
  const char* name;
  Pass pass;
};

inline void PrintTo(const Door& door, std::ostream* out) { *out << door.name; }

// Each door of each module, then each kind of service job that gives a picture, copied and lent.
std::span<const Door> ModuleDoors();
std::span<const Door> ServiceDoors();

}  // namespace vxcam::test
