// The orientation that a file's EXIF segment gives its picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vxcam::decoding {

inline constexpr std::string_view kExifHeader("Exif\0\0", 6);
inline constexpr int kUpright = 1;

// The one APP1 segment that the orientation is read from: the first that is EXIF.
struct KeptExif {
  const uint8_t* data = nullptr;  // in the decoder's pool for the image
  size_t size = 0;
};

// The EXIF orientation, 1 to 8, of a segment that starts with the EXIF header; kUpright when there
// is none or it cannot be trusted. The segment comes from outside, so every offset in it is checked
// against its end before it is read.
int ExifOrientation(const KeptExif& exif);

}  // namespace vxcam::decoding
