#include "examples/picture/picture.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// After <cstdio>, which it needs.
#include <jpeglib.h>

namespace vxcam {
namespace {

constexpr int64_t kMaxPixels = 200'000'000;

// Turns libjpeg's errors, and its warnings about damaged data, into a jump.
struct ErrorTrap : jpeg_error_mgr {
  ErrorTrap() {
    jpeg_std_error(this);
    error_exit = [](j_common_ptr codec) {
      auto* trap = static_cast<ErrorTrap*>(codec->err);
      trap->format_message(codec, trap->message);
      std::longjmp(trap->jump, 1);
    };
    emit_message = [](j_common_ptr codec, int level) {
      if (level < 0) codec->err->error_exit(codec);
    };
  }

  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = "unsupported picture size";
};

// `rows` has room for two rows of the file.
void ReadRowPair(jpeg_decompress_struct& codec, JSAMPARRAY rows, int y, Picture& picture) {
  const int step = codec.output_components;
  for (int i = 0; i < 2; ++i) {
    jpeg_read_scanlines(&codec, rows + i, 1);
    uint8_t* luma = picture.luma() + size_t(y + i) * picture.width;
    for (int x = 0; x < picture.width; ++x) luma[x] = rows[i][x * step];
  }
  if (step == 1) return;
  uint8_t* chroma = picture.chroma() + size_t(y / 2) * picture.width;
  for (int x = 0; x < picture.width; ++x) {
    const int at = (x & ~1) * 3 + 2 - (x & 1);
    chroma[x] = (rows[0][at] + rows[0][at + 3] + rows[1][at] + rows[1][at + 3] + 2) / 4;
  }
}

bool Decode(jpeg_decompress_struct& codec, ErrorTrap& trap, std::span<const uint8_t> stream,
            Picture& picture) {
  if (setjmp(trap.jump)) return false;
  jpeg_mem_src(&codec, stream.data(), stream.size());
  jpeg_read_header(&codec, TRUE);
  const int width = codec.image_width & ~1;
  const int height = codec.image_height & ~1;
  if (width == 0 || height == 0 || int64_t{width} * height > kMaxPixels) return false;
  codec.out_color_space = codec.num_components == 1 ? JCS_GRAYSCALE : JCS_YCbCr;
  codec.do_fancy_upsampling = FALSE;  // 4:2:0 chroma then arrives exactly as stored
  jpeg_start_decompress(&codec);
  picture = Picture(width, height);
  JSAMPARRAY rows =
      codec.mem->alloc_sarray(j_common_ptr(&codec), JPOOL_IMAGE, 3 * codec.output_width, 2);
  for (int y = 0; y < height; y += 2) ReadRowPair(codec, rows, y, picture);
  return true;
}

}  // namespace

Picture::Picture(int columns, int rows, uint8_t level)
    : width(columns), height(rows), bytes(size_t(columns) * rows * 3 / 2, 128) {
  std::fill(luma(), chroma(), level);
}

camera_image_t Picture::frame() {
  const auto plane = [columns = uint32_t(width)](uint8_t* base, uint32_t rows) {
    return camera_plane_t{base, 0, columns, rows, columns, rows, columns * rows};
  };
  return {{plane(luma(), height), plane(chroma(), height / 2)}, luma(), uint32_t(bytes.size())};
}

std::optional<Picture> DecodeJpeg(std::span<const uint8_t> stream, std::string* error) {
  ErrorTrap trap;
  jpeg_decompress_struct codec = {.err = &trap};
  jpeg_create_decompress(&codec);
  Picture picture;
  const bool decoded = Decode(codec, trap, stream, picture);
  jpeg_destroy_decompress(&codec);
  if (decoded) return picture;
  if (error) *error = trap.message;
  return std::nullopt;
}

std::optional<Picture> LoadJpeg(const std::string& path, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    if (error) *error = std::strerror(errno);
    return std::nullopt;
  }
  std::vector<uint8_t> stream;
  uint8_t chunk[1 << 16];
  while (const size_t size = std::fread(chunk, 1, sizeof(chunk), file)) {
    stream.insert(stream.end(), chunk, chunk + size);
  }
  std::fclose(file);
  return DecodeJpeg(stream, error);
}

bool SaveJpeg(const Picture& picture, const std::string& path, int quality) {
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
  const bool saved = SaveFile({stream, size}, path);
  std::free(stream);
  return saved;
}

bool SaveFile(std::span<const uint8_t> content, const std::string& path) {
  const std::string draft = path + ".tmp";
  std::FILE* file = std::fopen(draft.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
  if (std::fclose(file) == 0 && written && std::rename(draft.c_str(), path.c_str()) == 0)
    return true;
  const int cause = errno;
  std::remove(draft.c_str());
  errno = cause;
  return false;
}

}  // namespace vxcam
