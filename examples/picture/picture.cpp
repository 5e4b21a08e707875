#include "examples/picture/picture.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

// After <cstdio>, which it needs.
#include <jpeglib.h>
// After <jpeglib.h>, which it needs.
#include <jerror.h>

namespace vxcam {
namespace {

constexpr int64_t kMaxPixels = 200'000'000;
constexpr int kExifMarker = JPEG_APP0 + 1;
constexpr int kUpright = 1;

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

// The EXIF orientation, 1 to 8, of the first EXIF segment saved from the file's header; kUpright
// when there is none or it cannot be trusted. The segment comes from outside, so every offset in
// it is checked against its end before it is read.
int ExifOrientation(const jpeg_decompress_struct& codec) {
  constexpr std::string_view kExifHeader("Exif\0\0", 6);
  constexpr size_t kTiffHeaderSize = 8, kEntrySize = 12;
  constexpr uint32_t kOrientationTag = 0x0112, kShortType = 3;
  for (jpeg_saved_marker_ptr marker = codec.marker_list; marker; marker = marker->next) {
    const std::string_view segment(reinterpret_cast<const char*>(marker->data),
                                   marker->data_length);
    if (marker->marker != kExifMarker || !segment.starts_with(kExifHeader)) continue;
    const std::span<const uint8_t> tiff(marker->data + kExifHeader.size(),
                                        segment.size() - kExifHeader.size());
    if (tiff.size() < kTiffHeaderSize || tiff[0] != tiff[1] || (tiff[0] != 'I' && tiff[0] != 'M'))
      return kUpright;
    // Only for spans already known to lie inside `tiff`.
    const auto number = [&tiff, big_endian = tiff[0] == 'M'](size_t at, size_t bytes) {
      uint32_t value = 0;
      for (size_t i = 0; i < bytes; ++i)
        value |= uint32_t(tiff[at + i]) << 8 * (big_endian ? bytes - 1 - i : i);
      return value;
    };
    const uint32_t directory = number(4, 4);
    if (number(2, 2) != 42 || directory > tiff.size() - 2) return kUpright;
    const size_t entries = directory + 2;
    const uint32_t count = number(directory, 2);
    if (count > (tiff.size() - entries) / kEntrySize) return kUpright;
    for (size_t at = entries; at < entries + count * kEntrySize; at += kEntrySize) {
      if (number(at, 2) != kOrientationTag) continue;
      const uint32_t value = number(at + 8, 2);
      const bool sound = number(at + 2, 2) == kShortType && number(at + 4, 4) == 1;
      return sound && value >= 1 && value <= 8 ? int(value) : kUpright;
    }
    return kUpright;
  }
  return kUpright;
}

// Upright pixel (x, y) is stored pixel (x, y), or (y, x) when transposed; then counted from the
// stored picture's right or bottom edge when mirrored.
struct Turn {
  bool transpose;
  bool mirror_columns;
  bool mirror_rows;
};

// By EXIF orientation, from 1.
constexpr Turn kTurns[] = {{false, false, false}, {false, true, false}, {false, true, true},
                           {false, false, true},  {true, false, false}, {true, false, true},
                           {true, true, true},    {true, true, false}};

// The file's picture upright, `width` x `height` as stored, and the upright edges that an odd last
// column and row of the stored picture become: a row when transposed, and the first when mirrored.
FileShape UprightShape(int width, int height, Turn turn) {
  const auto edge = [](bool row, bool first) {
    return row ? (first ? kTopEdge : kBottomEdge) : (first ? kLeftEdge : kRightEdge);
  };
  return {turn.transpose ? height : width, turn.transpose ? width : height,
          (width % 2 ? edge(turn.transpose, turn.mirror_columns) : 0u) |
              (height % 2 ? edge(!turn.transpose, turn.mirror_rows) : 0u)};
}

// `stored` is `width` x `height` elements of kBytes bytes, without padding; `upright` has room for
// as many.
template <size_t kBytes>
void TurnPlane(const uint8_t* stored, int width, int height, Turn turn, uint8_t* upright) {
  const ptrdiff_t column_step = turn.mirror_columns ? -1 : 1;
  const ptrdiff_t row_step = turn.mirror_rows ? -width : width;
  const ptrdiff_t across = turn.transpose ? row_step : column_step;
  const ptrdiff_t down = turn.transpose ? column_step : row_step;
  const int columns = turn.transpose ? height : width;
  const int rows = turn.transpose ? width : height;
  ptrdiff_t line = (turn.mirror_columns ? width - 1 : 0) +
                   (turn.mirror_rows ? ptrdiff_t(height - 1) * width : 0);
  for (int y = 0; y < rows; ++y, line += down) {
    ptrdiff_t at = line;
    for (int x = 0; x < columns; ++x, at += across, upright += kBytes)
      std::memcpy(upright, stored + at * kBytes, kBytes);
  }
}

// The picture as it is meant to be seen, from one stored as EXIF `orientation` says. Even sizes
// stay even, and the Cr Cb pairs move whole.
Picture Upright(Picture stored, int orientation) {
  if (orientation == kUpright) return stored;
  const Turn turn = kTurns[orientation - 1];
  Picture upright =
      turn.transpose ? Picture(stored.height, stored.width) : Picture(stored.width, stored.height);
  TurnPlane<1>(stored.luma(), stored.width, stored.height, turn, upright.luma());
  TurnPlane<2>(stored.chroma(), stored.width / 2, stored.height / 2, turn, upright.chroma());
  return upright;
}

// Feeds the decoder from a file, a chunk at a time, and stops it past kMaxJpegFileBytes.
struct FileSource : jpeg_source_mgr {
  explicit FileSource(std::FILE* stream) : jpeg_source_mgr(), file(stream) {
    init_source = term_source = [](j_decompress_ptr) {};
    fill_input_buffer = Fill;
    skip_input_data = Skip;
    resync_to_restart = jpeg_resync_to_restart;
  }

  static boolean Fill(j_decompress_ptr codec) {
    auto& source = *static_cast<FileSource*>(codec->src);
    size_t size = std::fread(source.chunk, 1, sizeof(source.chunk), source.file);
    source.total += size;
    if (source.total > kMaxJpegFileBytes) {
      auto& trap = *static_cast<ErrorTrap*>(codec->err);
      std::snprintf(trap.message, sizeof(trap.message), "%s", TooLarge().c_str());
      std::longjmp(trap.jump, 1);
    }
    if (size == 0) {
      if (source.total == 0) ERREXIT(codec, JERR_INPUT_EMPTY);
      WARNMS(codec, JWRN_JPEG_EOF);  // which the trap makes an error
      source.chunk[0] = 0xFF;
      source.chunk[1] = JPEG_EOI;
      size = 2;
    }
    source.next_input_byte = source.chunk;
    source.bytes_in_buffer = size;
    return TRUE;
  }

  static void Skip(j_decompress_ptr codec, long count) {
    jpeg_source_mgr& source = *codec->src;
    if (count <= 0) return;
    while (count > long(source.bytes_in_buffer)) {
      count -= long(source.bytes_in_buffer);
      Fill(codec);
    }
    source.next_input_byte += count;
    source.bytes_in_buffer -= size_t(count);
  }

  static std::string TooLarge() {
    return "larger than " + std::to_string(kMaxJpegFileBytes) +
           " bytes, more than any picture for the library needs";
  }

  std::FILE* file;
  int64_t total = 0;
  JOCTET chunk[1 << 16];
};

// `attach(codec)` gives the decoder its source.
template <typename Attach>
bool Decode(jpeg_decompress_struct& codec, ErrorTrap& trap, Attach attach, Picture& picture,
            FileShape* file_shape) {
  if (setjmp(trap.jump)) return false;
  attach(&codec);
  jpeg_save_markers(&codec, kExifMarker, 0xffff);
  jpeg_read_header(&codec, TRUE);
  const int orientation = ExifOrientation(codec);
  if (file_shape) {
    *file_shape =
        UprightShape(int(codec.image_width), int(codec.image_height), kTurns[orientation - 1]);
  }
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
  picture = Upright(std::move(picture), orientation);
  return true;
}

template <typename Attach>
std::optional<Picture> DecodeFrom(Attach attach, std::string* error, FileShape* file_shape) {
  ErrorTrap trap;
  jpeg_decompress_struct codec = {.err = &trap};
  jpeg_create_decompress(&codec);
  Picture picture;
  const bool decoded = Decode(codec, trap, attach, picture, file_shape);
  jpeg_destroy_decompress(&codec);
  if (decoded) return picture;
  if (error) *error = trap.message;
  return std::nullopt;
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

std::optional<Picture> DecodeJpeg(std::span<const uint8_t> stream, std::string* error,
                                  FileShape* file_shape) {
  const auto attach = [stream](j_decompress_ptr codec) {
    jpeg_mem_src(codec, stream.data(), stream.size());
  };
  return DecodeFrom(attach, error, file_shape);
}

std::optional<Picture> LoadJpeg(const std::string& path, std::string* error,
                                FileShape* file_shape) {
  const auto fail = [error](const std::string& reason) {
    if (error) *error = reason;
    return std::nullopt;
  };
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return fail(std::strerror(errno));
  struct stat kind;
  std::optional<Picture> picture;
  if (fstat(fileno(file), &kind) != 0) {
    picture = fail(std::strerror(errno));
  } else if (S_ISDIR(kind.st_mode)) {
    picture = fail(std::strerror(EISDIR));
  } else if (S_ISREG(kind.st_mode) && kind.st_size > kMaxJpegFileBytes) {
    picture = fail(FileSource::TooLarge());
  } else {
    FileSource source(file);
    picture =
        DecodeFrom([&source](j_decompress_ptr codec) { codec->src = &source; }, error, file_shape);
  }
  std::fclose(file);
  return picture;
}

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
