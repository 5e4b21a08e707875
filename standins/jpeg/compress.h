// NV21 to a JPEG stream, with libjpeg-turbo.
#pragma once

#include <cstdint>
#include <vector>

namespace standin {

struct Nv21Frame {
  const uint8_t* luma;
  uint32_t width;
  uint32_t height;
  uint32_t stride;     // of both planes
  uint32_t scanlines;  // rows from the luma to the chroma
};

// Turns the pixels clockwise by `rotation` degrees. Empty when the frame cannot be encoded.
std::vector<uint8_t> Compress(const Nv21Frame& frame, uint32_t rotation, uint32_t quality);

}  // namespace standin
