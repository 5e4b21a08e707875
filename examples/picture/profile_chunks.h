// The chunks of a file's colour profile, gathered as the file gives them and made one profile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "examples/picture/colour_profile.h"

namespace vxcam::decoding {

// What starts a chunk: "ICC_PROFILE", a zero byte, then its number and the count of chunks.
inline constexpr std::string_view kProfileHeader("ICC_PROFILE\0", 12);
inline constexpr size_t kChunkHeaderSize = kProfileHeader.size() + 2;

// Whether a chunk that starts with `header` (kChunkHeaderSize bytes, fewer where the segment is
// shorter) is to be kept in `profile`. It is not where the chunks already kept cannot make one
// profile with it: then `profile.left_out` says why, and no later chunk is kept either. Of one
// number only the first is ever kept, so that no more than 255 are held, as the numbers are bytes
// from 1.
bool TakeChunk(ColourProfile& profile, std::span<const uint8_t> header);

// Once every chunk has been seen: puts the chunks in their order, or leaves none and says why where
// they are not the whole of one profile, or not of a profile for RGB colours.
void FinishProfile(ColourProfile& profile);

}  // namespace vxcam::decoding
