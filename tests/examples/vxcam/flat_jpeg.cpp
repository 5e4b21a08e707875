// flat_jpeg WIDTH HEIGHT LEVEL OUT.jpg: writes a grey JPEG of one level, of any size, odd ones too.
#include <cstdio>
#include <cstdlib>
#include <vector>

// After <cstdio>, which it needs.
#include <jpeglib.h>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: flat_jpeg WIDTH HEIGHT LEVEL OUT.jpg\n", stderr);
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
  std::vector<JSAMPLE> row(width, JSAMPLE(level));
  for (JSAMPROW rows = row.data(); codec.next_scanline < codec.image_height;)
    jpeg_write_scanlines(&codec, &rows, 1);
  jpeg_finish_compress(&codec);
  jpeg_destroy_compress(&codec);
  return std::fclose(file) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
