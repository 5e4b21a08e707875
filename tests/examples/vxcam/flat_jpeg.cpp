// flat_jpeg WIDTH HEIGHT LEVEL OUT.jpg [ORIENTATION]: writes a grey JPEG of one level, of any size,
// odd ones too, and with an EXIF orientation from 1 to 8 when one is given.
#include <cstdio>
#include <cstdlib>
#include <vector>

// After <cstdio>, which it needs.
#include <jpeglib.h>

#include "tests/examples/picture/exif_segment.h"

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fputs("usage: flat_jpeg WIDTH HEIGHT LEVEL OUT.jpg [ORIENTATION]\n", stderr);
    return EXIT_FAILURE;
  }
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]), level = std::atoi(argv[3]);
  std::FILE* file = std::fopen(argv[4], "wb");
  if (width <= 0 || height <= 0 || !file) return EXIT_FAILURE;

  jpeg_error_mgr errors;
  jpeg_compress_struct codec = {.err = jpeg_std_error(&errors)};
  jpeg_create_compress(&codec);
  jpeg_stdio_dest(&codec, file);
  codec.image_width = width;
  codec.image_height = height;
  codec.input_components = 1;
  codec.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&codec);
  jpeg_start_compress(&codec, TRUE);
  if (argc == 6) {
    const std::vector<uint8_t> exif = vxcam::ExifSegment(uint16_t(std::atoi(argv[5])), width);
    jpeg_write_marker(&codec, JPEG_APP0 + 1, exif.data(), exif.size());
  }
  std::vector<JSAMPLE> row(width, JSAMPLE(level));
  for (JSAMPROW rows = row.data(); codec.next_scanline < codec.image_height;)
    jpeg_write_scanlines(&codec, &rows, 1);
  jpeg_finish_compress(&codec);
  jpeg_destroy_compress(&codec);
  return std::fclose(file) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
