// The chunks of a file's colour profile, gathered as the file gives them and made one profile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "examples/picture/colour_profile.h"
#include "examples/picture/colours.h"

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

// Drops the chunks kept, and says why, where the data ran out inside a chunk: its missing bytes are
// not the profile's. `header` is the chunk's first kChunkHeaderSize bytes, or empty where the data
// ran out in them.
void DropCutShortChunk(ColourProfile& profile, std::span<const uint8_t> header);

// Once every chunk has been seen: puts the chunks in their order, or leaves none and says why where
// they are not the whole of one profile (every chunk, and as many bytes as the profile's header
// says that it has, which are at least a header's), or not of a profile for RGB colours, or where
// the file's own `colours` are not RGB or YCbCr, which such a profile does not describe.
void FinishProfile(ColourProfile& profile, Colours colours);

}  // namespace vxcam::decoding
