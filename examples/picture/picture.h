// A camera frame in memory and its JPEG file, for the programs around the library.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vxcam/camera_image.h"
#include "vxcam/fb_types.h"

namespace vxcam {

// Full-range NV21 of even width and height, without padding: luma, then Cr Cb pairs.
struct Picture {
  Picture() = default;
  Picture(int columns, int rows, uint8_t level = 128);

  uint8_t* luma() { return bytes.data(); }
  const uint8_t* luma() const { return bytes.data(); }
  uint8_t* chroma() { return luma() + size_t(width) * height; }
  const uint8_t* chroma() const { return luma() + size_t(width) * height; }

  FbImage image() { return {kFbFormatNv21, width, height, {{width, luma()}, {width, chroma()}}}; }
  camera_image_t frame();

  bool operator==(const Picture&) const = default;

  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;
};

// The picture is turned upright as the file's EXIF orientation says, after an odd last row or
// column of the file has been dropped. Nothing is returned for a missing or damaged file, and
// `error` then says why.
std::optional<Picture> DecodeJpeg(std::span<const uint8_t> stream, std::string* error = nullptr);
std::optional<Picture> LoadJpeg(const std::string& path, std::string* error = nullptr);

// Both write the whole file or none.
bool SaveJpeg(const Picture& picture, const std::string& path, int quality = 95);
bool SaveFile(std::span<const uint8_t> content, const std::string& path);

}  // namespace vxcam
