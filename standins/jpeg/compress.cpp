#include "standins/jpeg/compress.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

// After <cstdio>, which it needs.
#include <jpeglib.h>

namespace standin {
namespace {

constexpr int kBandRows = 16;  // luma rows that the codec takes at a time

// One component as it is to appear in the stream.
struct Component {
  Component TurnedClockwise() const {
    return {origin + (height - 1) * step_y, height, width, -step_y, step_x};
  }

  // Repeats the last sample and row beyond the edges, as whole blocks need.
  void ReadRow(int y, uint8_t* row, int padded_width) const {
    const uint8_t* source = origin + std::min(y, height - 1) * step_y;
    const int count = std::min(width, padded_width);
    const ptrdiff_t step = step_x;
    for (int x = 0; x < count; ++x) row[x] = source[x * step];
    std::fill(row + count, row + padded_width, row[count - 1]);
  }

  const uint8_t* origin;
  int width;
  int height;
  ptrdiff_t step_x;
  ptrdiff_t step_y;
};

void WriteBands(jpeg_compress_struct& codec, const Component (&components)[3]) {
  const int luma_width = (components[0].width + kBandRows - 1) / kBandRows * kBandRows;
  JSAMPARRAY bands[3];
  for (JSAMPARRAY& band : bands) {
    band = codec.mem->alloc_sarray(j_common_ptr(&codec), JPOOL_IMAGE, luma_width, kBandRows);
  }
  for (int top = 0; top < components[0].height; top += kBandRows) {
    for (int c = 0; c < 3; ++c) {
      const int shift = c == 0 ? 0 : 1;
      for (int y = 0; y < kBandRows >> shift; ++y) {
        components[c].ReadRow((top >> shift) + y, bands[c][y], luma_width >> shift);
      }
    }
    jpeg_write_raw_data(&codec, bands, kBandRows);
  }
}

// libjpeg's own handler of an error, such as a lack of memory, ends the process.
struct ErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf back;
};

[[noreturn]] void Escape(j_common_ptr codec) {
  std::longjmp(reinterpret_cast<ErrorTrap*>(codec->err)->back, 1);
}

// The stream, in a block that doubles as it fills. It stays the caller's to free, also when the
// codec fails, where libjpeg's own memory destination loses track of its block.
struct Destination {
  jpeg_destination_mgr manager;
  uint8_t* bytes;
  size_t capacity;
};

boolean Grow(j_compress_ptr codec) {
  auto& destination = *reinterpret_cast<Destination*>(codec->dest);
  const size_t capacity = destination.capacity ? 2 * destination.capacity : 65536;
  auto* grown = static_cast<uint8_t*>(std::realloc(destination.bytes, capacity));
  if (!grown) Escape(j_common_ptr(codec));
  destination.manager.next_output_byte = grown + destination.capacity;
  destination.manager.free_in_buffer = capacity - destination.capacity;
  destination.bytes = grown;
  destination.capacity = capacity;
  return TRUE;
}

void StartStream(j_compress_ptr codec) { Grow(codec); }
void EndStream(j_compress_ptr) {}

}  // namespace

Stream Compress(const Nv21Frame& frame, uint32_t rotation, uint32_t quality) {
  if (!frame.luma || std::min(frame.width, frame.height) < 2 ||
      std::max(frame.width, frame.height) > JPEG_MAX_DIMENSION) {
    return {};
  }
  const int width = frame.width;
  const int height = frame.height;
  const ptrdiff_t stride = frame.stride;
  const uint8_t* chroma = frame.luma + size_t{frame.stride} * frame.scanlines;
  Component components[] = {{frame.luma, width, height, 1, stride},
                            {chroma + 1, width / 2, height / 2, 2, stride},
                            {chroma, width / 2, height / 2, 2, stride}};
  for (Component& component : components) {
    for (uint32_t turn = 0; turn < rotation / 90 % 4; ++turn)
      component = component.TurnedClockwise();
  }

  ErrorTrap trap;
  jpeg_compress_struct codec = {.err = jpeg_std_error(&trap.manager)};
  trap.manager.error_exit = Escape;
  Destination destination = {
      {.init_destination = StartStream, .empty_output_buffer = Grow, .term_destination = EndStream},
      nullptr,
      0};
  // Only objects without destructors lie between here and the codec's calls, which may come back
  // here.
  if (setjmp(trap.back)) {
    jpeg_destroy_compress(&codec);
    std::free(destination.bytes);
    return {};
  }
  jpeg_create_compress(&codec);
  codec.dest = &destination.manager;
  codec.image_width = components[0].width;
  codec.image_height = components[0].height;
  codec.input_components = 3;
  codec.in_color_space = JCS_YCbCr;
  jpeg_set_defaults(&codec);  // 4:2:0
  jpeg_set_quality(&codec, std::min(quality, 100u), TRUE);
  codec.raw_data_in = TRUE;
  jpeg_start_compress(&codec, TRUE);
  WriteBands(codec, components);
  jpeg_finish_compress(&codec);
  jpeg_destroy_compress(&codec);

  Stream stream;
  stream.bytes.reset(destination.bytes);
  stream.size = destination.capacity - destination.manager.free_in_buffer;
  return stream;
}

}  // namespace standin
