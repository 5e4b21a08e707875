// NV21 to a JPEG stream, with libjpeg-turbo.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace standin {

struct Nv21Frame {
  const uint8_t* luma;
  uint32_t width;
  uint32_t height;
  uint32_t stride;     // of both planes
  uint32_t scanlines;  // rows from the luma to the chroma
};

// A stream in a block of malloc's, so that a lack of memory is an empty stream rather than an
// exception, which ends the process.
struct Stream {
  std::unique_ptr<uint8_t, decltype(&std::free)> bytes{nullptr, std::free};
  size_t size = 0;
};

// Turns the pixels clockwise by `rotation` degrees. Empty when the frame cannot be encoded.
Stream Compress(const Nv21Frame& frame, uint32_t rotation, uint32_t quality);

}  // namespace standin
