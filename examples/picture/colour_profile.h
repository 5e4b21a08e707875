// A file's ICC colour profile, as the chunks of it that APP2 segments hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "examples/picture/byte_block.h"

namespace vxcam {

// The colour profile of a file, where it is one whole profile, every chunk of it and as long as its
// header says, of the colours that the reader gives (RGB), of a file whose own colours are YCbCr or
// RGB: its APP2 segments, each as it follows its marker and length ("ICC_PROFILE", a zero byte,
// its number and the count of them, and its share of the profile), numbered 1 to N in turn under
// one count N. A profile has at most 255 such chunks, of up to 65,519 bytes of it.
struct ColourProfile {
  bool operator==(const ColourProfile&) const = default;

  std::vector<ByteBlock> chunks;
  // Why the file's profile is not given, as in "its chunks do not make one: chunk 2 of 3 is
  // missing"; empty where it is given, or where the file has none.
  std::string left_out;
};

// Puts the profile's chunks, each of at most 65,533 bytes as a segment holds, into a JPEG stream:
// after its start marker and the JFIF segment that may follow it, where readers look for them. A
// stream that does not start as a JPEG file is left as it is. Returns false, leaving the stream as
// it was, where there is no memory for the stream with the profile.
bool PutColourProfile(const ColourProfile& profile, ByteBlock& stream);

}  // namespace vxcam
