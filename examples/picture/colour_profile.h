// A file's ICC colour profile, as the chunks of it that its APP2 segments hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vxcam {

// The APP2 segments of a file that hold its ICC colour profile, in the file's order, each as it
// follows its marker and length: "ICC_PROFILE", a zero byte, its number and the count of them, and
// its share of the profile. A profile has at most 255 such chunks, of up to 65,519 bytes of it.
using ColourProfile = std::vector<std::vector<uint8_t>>;
inline constexpr size_t kMaxColourProfileChunks = 255;

// Puts the profile's chunks, each of at most 65,533 bytes as a segment holds, into a JPEG stream:
// after its start marker and the JFIF segment that may follow it, where readers look for them. A
// stream that does not start as a JPEG file is left as it is.
void PutColourProfile(const ColourProfile& profile, std::vector<uint8_t>& stream);

}  // namespace vxcam
