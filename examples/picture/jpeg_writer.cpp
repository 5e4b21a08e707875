// Encodes a picture as a JPEG file.
#include <algorithm>
#include <csetjmp>
#include <cstdlib>

#include "examples/picture/error_trap.h"
#include "examples/picture/jpeg_codec.h"
#include "examples/picture/picture.h"

namespace vxcam {
namespace {

// Takes the encoder's stream into one block of malloc's, grown as the encoder fills it, so that an
// error's jump out of the encoding leaves nothing to destroy: the block is freed after it either
// way.
struct GrowingDestination : jpeg_destination_mgr {
  GrowingDestination() : jpeg_destination_mgr() {
    init_destination = [](j_compress_ptr codec) { Grow(codec); };
    empty_output_buffer = Grow;
    term_destination = [](j_compress_ptr codec) {
      auto& destination = *static_cast<GrowingDestination*>(codec->dest);
      destination.size = destination.capacity - destination.free_in_buffer;
    };
  }

  // Called with the block full, or not yet made.
  static boolean Grow(j_compress_ptr codec) {
    constexpr size_t kFirstCapacity = 64 << 10;
    auto& destination = *static_cast<GrowingDestination*>(codec->dest);
    const size_t full = destination.capacity;
    const size_t capacity = std::max(kFirstCapacity, 2 * full);
    auto* grown = static_cast<JOCTET*>(std::realloc(destination.bytes, capacity));
    if (!grown) ERREXIT1(codec, JERR_OUT_OF_MEMORY, 0);
    destination.bytes = grown;
    destination.capacity = capacity;
    destination.next_output_byte = grown + full;
    destination.free_in_buffer = capacity - full;
    return TRUE;
  }

  JOCTET* bytes = nullptr;
  size_t capacity = 0;
  size_t size = 0;  // of the stream, once it is finished
};

// Nothing that the jump would have to destroy is alive in here.
bool Encode(jpeg_compress_struct& codec, decoding::ErrorTrap& trap, GrowingDestination& destination,
            const Picture& picture, int quality) {
  if (setjmp(trap.jump)) return false;
  jpeg_create_compress(&codec);  // which fails where there is no memory for its records
  codec.dest = &destination;
  codec.image_width = picture.width;
  codec.image_height = picture.height;
  codec.input_components = 3;
  codec.in_color_space = JCS_YCbCr;
  jpeg_set_defaults(&codec);
  jpeg_set_quality(&codec, quality, TRUE);
  jpeg_start_compress(&codec, TRUE);
  JSAMPARRAY row =
      codec.mem->alloc_sarray(j_common_ptr(&codec), JPOOL_IMAGE, 3 * codec.image_width, 1);
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* luma = picture.luma() + size_t(y) * picture.width;
    const uint8_t* chroma = picture.chroma() + size_t(y / 2) * picture.width;
    for (int x = 0; x < picture.width; ++x) {
      row[0][3 * x] = luma[x];
      row[0][3 * x + 1] = chroma[x | 1];
      row[0][3 * x + 2] = chroma[x & ~1];
    }
    jpeg_write_scanlines(&codec, row, 1);
  }
  jpeg_finish_compress(&codec);
  return true;
}

}  // namespace

bool SaveJpeg(const Picture& picture, const std::string& path, int quality, std::string* error) {
  decoding::ErrorTrap trap("there is not enough memory to encode it");
  GrowingDestination destination;
  jpeg_compress_struct codec = {.err = &trap};
  const bool encoded = Encode(codec, trap, destination, picture, quality);
  jpeg_destroy_compress(&codec);
  bool saved = false;
  if (!encoded) {
    if (error) *error = trap.message;
  } else {
    saved = SaveFile({destination.bytes, destination.size}, path, error);
  }
  std::free(destination.bytes);
  return saved;
}

}  // namespace vxcam
