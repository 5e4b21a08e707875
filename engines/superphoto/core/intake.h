// Takes the caller's frames in. They are rearranged where they lie, to spare the memory of a copy.
#pragma once

#include "engines/superphoto/core/engine.h"

namespace vxcam::superphoto {

// All return false when memory runs out.

// Into the next free slot. False when there is none.
[[nodiscard]] bool AddFrame(Engine& engine, uint8_t* data);

struct IntakeOptions {
  bool own_copy = false;     // the caller's buffer is only read, and free again at once
  bool half_chroma = false;  // for Switches::halfChroma
};

// For a stream of frames: into slot 0, pushing the others up and the oldest out.
[[nodiscard]] bool AddFrameToRing(Engine& engine, uint8_t* data, IntakeOptions options);

// Keeps the first frames, as many as fit.
[[nodiscard]] bool SetCapacity(Engine& engine, int capacity);

}  // namespace vxcam::superphoto
