// recode_jpeg IN.jpg OUT.jpg KIND: writes the picture of IN.jpg again, as KIND says:
//   rgb           its colours stored as RGB
//   cmyk          as the inks of CMYK, inverted, with the Adobe marker that says so
//   progressive   in the encoder's own progression of scans
//   scans         in a scan for each coefficient of each component: 190 scans
//   gain:F        its light times F, as a shorter or a longer exposure
//   scale:N       each pixel as N by N, for a larger picture of the same scene
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

// After <cstdio>, which it needs.
#include <jpeglib.h>

namespace {

struct Rgb {
  std::vector<uint8_t> pixels;  // three bytes a pixel
  int width = 0;
  int height = 0;
};

bool Read(const char* path, Rgb& picture) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  jpeg_error_mgr errors;
  jpeg_decompress_struct codec = {.err = jpeg_std_error(&errors)};
  jpeg_create_decompress(&codec);
  jpeg_stdio_src(&codec, file);
  jpeg_read_header(&codec, TRUE);
  codec.out_color_space = JCS_RGB;
  jpeg_start_decompress(&codec);
  picture = {std::vector<uint8_t>(size_t{codec.output_width} * codec.output_height * 3),
             int(codec.output_width), int(codec.output_height)};
  while (codec.output_scanline < codec.output_height) {
    JSAMPROW row = picture.pixels.data() + size_t{codec.output_scanline} * picture.width * 3;
    jpeg_read_scanlines(&codec, &row, 1);
  }
  jpeg_finish_decompress(&codec);
  jpeg_destroy_decompress(&codec);
  return std::fclose(file) == 0;
}

// The inks of each pixel, as Adobe stores them: 255 for none. Black takes what the three share.
std::vector<uint8_t> InvertedInks(const Rgb& picture) {
  std::vector<uint8_t> inks;
  for (size_t at = 0; at < picture.pixels.size(); at += 3) {
    const uint8_t* light = &picture.pixels[at];
    const int k = std::max({light[0], light[1], light[2]});
    for (int i = 0; i < 3; ++i) inks.push_back(k ? uint8_t((light[i] * 255 + k / 2) / k) : 255);
    inks.push_back(uint8_t(k));
  }
  return inks;
}

// One scan of the DC coefficients of all three components, then one of each AC coefficient of each.
std::vector<jpeg_scan_info> EveryCoefficientApart() {
  std::vector<jpeg_scan_info> scans = {{3, {0, 1, 2}, 0, 0, 0, 0}};
  for (int component = 0; component < 3; ++component) {
    for (int k = 1; k < DCTSIZE2; ++k) scans.push_back({1, {component}, k, k, 0, 0});
  }
  return scans;
}

// Each pixel as `factor` by `factor` of them.
Rgb Enlarged(const Rgb& picture, int factor) {
  Rgb large = {{}, picture.width * factor, picture.height * factor};
  large.pixels.reserve(size_t(large.width) * large.height * 3);
  for (int y = 0; y < large.height; ++y) {
    const uint8_t* row = picture.pixels.data() + size_t(y / factor) * picture.width * 3;
    for (int x = 0; x < large.width; ++x)
      large.pixels.insert(large.pixels.end(), row + x / factor * 3, row + x / factor * 3 + 3);
  }
  return large;
}

}  // namespace

int main(int argc, char** argv) {
  Rgb picture;
  if (argc != 4 || !Read(argv[1], picture)) {
    std::fputs("usage: recode_jpeg IN.jpg OUT.jpg rgb|grey|cmyk|progressive|scans|gain:F|scale:N\n",
               stderr);
    return EXIT_FAILURE;
  }
  const std::string_view kind = argv[3];
  if (kind.starts_with("scale:")) picture = Enlarged(picture, std::max(1, std::atoi(argv[3] + 6)));
  std::FILE* file = std::fopen(argv[2], "wb");
  if (!file) return EXIT_FAILURE;

  jpeg_error_mgr errors;
  jpeg_compress_struct codec = {.err = jpeg_std_error(&errors)};
  jpeg_create_compress(&codec);
  jpeg_stdio_dest(&codec, file);
  codec.image_width = picture.width;
  codec.image_height = picture.height;
  codec.input_components = 3;
  codec.in_color_space = JCS_RGB;
  std::vector<uint8_t> pixels = picture.pixels;
  if (kind == "cmyk") {
    pixels = InvertedInks(picture);
    codec.input_components = 4;
    codec.in_color_space = JCS_CMYK;
  }
  jpeg_set_defaults(&codec);
  jpeg_set_quality(&codec, 95, TRUE);
  const std::vector<jpeg_scan_info> scans = EveryCoefficientApart();
  if (kind == "rgb") jpeg_set_colorspace(&codec, JCS_RGB);
  if (kind == "grey") jpeg_set_colorspace(&codec, JCS_GRAYSCALE);
  if (kind == "cmyk") jpeg_set_colorspace(&codec, JCS_CMYK);
  if (kind == "progressive") jpeg_simple_progression(&codec);
  if (kind == "scans") {
    codec.scan_info = scans.data();
    codec.num_scans = int(scans.size());
  }
  if (kind.starts_with("gain:")) {
    const double gain = std::atof(argv[3] + 5);
    for (uint8_t& sample : pixels) sample = uint8_t(std::min(255.0, sample * gain + 0.5));
  }
  jpeg_start_compress(&codec, TRUE);
  const size_t row_bytes = size_t(picture.width) * codec.input_components;
  for (JSAMPROW row = pixels.data(); codec.next_scanline < codec.image_height; row += row_bytes)
    jpeg_write_scanlines(&codec, &row, 1);
  jpeg_finish_compress(&codec);
  jpeg_destroy_compress(&codec);
  return std::fclose(file) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
