// The segments that the reader reads for itself: the first EXIF one, and the chunks of the colour
// profile.
#pragma once

#include "examples/picture/exif_orientation.h"
#include "examples/picture/jpeg_codec.h"
#include "examples/picture/picture.h"

namespace vxcam::decoding {

// What the reader keeps of the segments that it reads for itself; at `client_data`.
struct KeptSegments {
  KeptExif exif;
  ColourProfile* colour_profile;  // null when the profile is not asked for
};

// Sets the decoder to read APP1 and APP2 segments into the KeptSegments at its `client_data`.
void KeepSegments(jpeg_decompress_struct& codec);

}  // namespace vxcam::decoding
