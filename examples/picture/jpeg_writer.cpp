// Encodes a picture as a JPEG file.
#include <cstdlib>

#include "examples/picture/jpeg_codec.h"
#include "examples/picture/picture.h"

namespace vxcam {

bool SaveJpeg(const Picture& picture, const std::string& path, int quality, std::string* error) {
  jpeg_error_mgr errors;
  jpeg_compress_struct codec = {.err = jpeg_std_error(&errors)};
  jpeg_create_compress(&codec);
  unsigned char* stream = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&codec, &stream, &size);
  codec.image_width = picture.width;
  codec.image_height = picture.height;
  codec.input_components = 3;
  codec.in_color_space = JCS_YCbCr;
  jpeg_set_defaults(&codec);
  jpeg_set_quality(&codec, quality, TRUE);
  jpeg_start_compress(&codec, TRUE);
  std::vector<uint8_t> row(3 * picture.width);
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* luma = picture.luma() + size_t(y) * picture.width;
    const uint8_t* chroma = picture.chroma() + size_t(y / 2) * picture.width;
    for (int x = 0; x < picture.width; ++x) {
      row[3 * x] = luma[x];
      row[3 * x + 1] = chroma[x | 1];
      row[3 * x + 2] = chroma[x & ~1];
    }
    JSAMPROW rows = row.data();
    jpeg_write_scanlines(&codec, &rows, 1);
  }
  jpeg_finish_compress(&codec);
  jpeg_destroy_compress(&codec);
  const bool saved = SaveFile({stream, size}, path, error);
  std::free(stream);
  return saved;
}

}  // namespace vxcam
