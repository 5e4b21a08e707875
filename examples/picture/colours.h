// A file's colours, as the decoder gives them, turned into the picture's Y Cb Cr.
#pragma once

#include <optional>
#include <utility>

#include "examples/picture/jpeg_codec.h"
#include "examples/picture/picture.h"

namespace vxcam::decoding {

// How the decoder is asked for a file's colours, which then become ours.
enum class Colours { kGrey, kYcc, kRgb, kCmyk, kInvertedCmyk };

// What the decoder is to give for the file's colour space, and the kind that it becomes; nothing
// for one that is not read here.
std::optional<std::pair<J_COLOR_SPACE, Colours>> ColoursOf(const jpeg_decompress_struct& codec);

// `rows` has room for two rows of the file at four bytes a pixel. They are read as `colours` and
// left as Y Cb Cr, or grey, in rows `y` and `y + 1` of the picture.
void ReadRowPair(jpeg_decompress_struct& codec, Colours colours, JSAMPARRAY rows, int y,
                 Picture& picture);

}  // namespace vxcam::decoding
