#include "examples/picture/kept_segments.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "examples/picture/error_trap.h"
#include "examples/picture/profile_chunks.h"

namespace vxcam::decoding {
namespace {

constexpr int kExifMarker = JPEG_APP0 + 1;
constexpr int kProfileMarker = JPEG_APP0 + 2;

// Copies the next `count` bytes of the data to `to`. Neither source suspends: at the end each
// gives an end marker.
void ReadBytes(j_decompress_ptr codec, uint8_t* to, size_t count) {
  jpeg_source_mgr& source = *codec->src;
  while (count > 0) {
    if (source.bytes_in_buffer == 0 && !source.fill_input_buffer(codec))
      ERREXIT(codec, JERR_CANT_SUSPEND);
    const size_t part = std::min(count, source.bytes_in_buffer);
    to = std::copy_n(source.next_input_byte, part, to);
    source.next_input_byte += part;
    source.bytes_in_buffer -= part;
    count -= part;
  }
}

// The segment that starts at the source: its size, less its length field, and as many of its first
// bytes as `lead` holds. A length below that of the length field itself counts as an empty segment,
// as the decoder's own reader takes it.
template <size_t kLead>
struct SegmentStart {
  explicit SegmentStart(j_decompress_ptr codec) {
    uint8_t field[2];
    ReadBytes(codec, field, sizeof(field));
    size = size_t(std::max((field[0] << 8 | field[1]) - int(sizeof(field)), 0));
    lead_size = std::min(size, kLead);
    ReadBytes(codec, lead, lead_size);
  }

  bool StartsWith(std::string_view header) const {
    return std::string_view(reinterpret_cast<const char*>(lead), lead_size).starts_with(header);
  }

  // Moves the source past the rest of the segment.
  void Skip(j_decompress_ptr codec) const {
    if (size > lead_size) codec->src->skip_input_data(codec, long(size - lead_size));
  }

  // Copies the segment to `to`, which has room for `size` bytes.
  void Read(j_decompress_ptr codec, uint8_t* to) const {
    std::copy_n(lead, lead_size, to);
    ReadBytes(codec, to + lead_size, size - lead_size);
  }

  size_t size;
  size_t lead_size;
  uint8_t lead[kLead];
};

// Reads an APP1 segment, and keeps the first that is EXIF, in the decoder's pool. A file may carry
// thousands of APP1 segments of up to 64 KB, as XMP, so every other one is skipped as it comes
// rather than kept.
boolean ReadApp1(j_decompress_ptr codec) {
  KeptExif& kept = static_cast<KeptSegments*>(codec->client_data)->exif;
  const SegmentStart<kExifHeader.size()> segment(codec);
  if (kept.data || !segment.StartsWith(kExifHeader)) {
    segment.Skip(codec);
    return TRUE;
  }
  auto* data = static_cast<uint8_t*>(
      codec->mem->alloc_large(j_common_ptr(codec), JPOOL_IMAGE, segment.size));
  segment.Read(codec, data);
  kept = {data, segment.size};
  return TRUE;
}

// Reads an APP2 segment, and keeps it as a chunk of the colour profile where one is asked for and
// the segment is one that may make a profile with those kept. Chunks may stand anywhere before the
// end marker, after the picture too, where a file that lacks only its end marker may end inside
// one: the bytes that the source makes up past the data are no part of it.
boolean ReadApp2(j_decompress_ptr codec) {
  ColourProfile* profile = static_cast<KeptSegments*>(codec->client_data)->colour_profile;
  auto& trap = *static_cast<ErrorTrap*>(codec->err);
  const SegmentStart<kChunkHeaderSize> segment(codec);
  const std::span<const uint8_t> header(segment.lead, segment.lead_size);
  if (profile && segment.StartsWith(kProfileHeader) && trap.ended) {
    DropCutShortChunk(*profile, {});
  } else if (profile && segment.StartsWith(kProfileHeader) && TakeChunk(*profile, header)) {
    bool made = false;
    if (std::optional<ByteBlock> chunk = ByteBlock::Make(segment.size)) {
      profile->chunks.push_back(std::move(*chunk));
      made = true;
    }
    // Where nothing is alive that the jump would have to destroy.
    if (!made) trap.Fail("%s", trap.no_memory);
    segment.Read(codec, profile->chunks.back().data());
    if (trap.ended) DropCutShortChunk(*profile, header);
    return TRUE;
  }
  segment.Skip(codec);
  return TRUE;
}

}  // namespace

void KeepSegments(jpeg_decompress_struct& codec) {
  jpeg_set_marker_processor(&codec, kExifMarker, ReadApp1);
  jpeg_set_marker_processor(&codec, kProfileMarker, ReadApp2);
}

}  // namespace vxcam::decoding
