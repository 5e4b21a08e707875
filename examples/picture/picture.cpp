#include "examples/picture/picture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdarg>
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
constexpr int kProfileMarker = JPEG_APP0 + 2;
constexpr int kUpright = 1;

// An encoder's progression sends each band of coefficients, and each bit of them that it refines,
// in a scan of its own: about ten scans in common use, and a few dozen from the encoders that
// search for the smallest file. A file may legally hold a couple of thousand, each decoded over the
// whole picture, so that a small file costs minutes; one of more than this many is refused as it
// comes.
constexpr int kMaxScans = 100;

// The most bytes that a source gives the decoder at once. Given more (512 for each block of a unit
// of the data), the decoder takes a quicker road through the codes, which takes one that no table
// holds as a zero and says nothing of it, so that such damage would give a garbled picture.
constexpr size_t kMaxBite = 256;

// Turns libjpeg's errors, and its warnings about damaged data, into a jump. Data that ends before
// the end marker is let through, as though the marker had come, and noted: a picture that has
// arrived whole is then taken, and any error is put down to the missing rest.
struct ErrorTrap : jpeg_error_mgr {
  ErrorTrap() {
    jpeg_std_error(this);
    error_exit = [](j_common_ptr codec) {
      auto* trap = static_cast<ErrorTrap*>(codec->err);
      if (trap->ended) trap->Fail("%s", kCutShort);
      trap->format_message(codec, trap->message);
      std::longjmp(trap->jump, 1);
    };
    emit_message = [](j_common_ptr codec, int level) {
      auto* trap = static_cast<ErrorTrap*>(codec->err);
      if (level >= 0) return;
      if (trap->msg_code != JWRN_JPEG_EOF) return trap->error_exit(codec);
      trap->ended = true;
    };
  }

  // Nothing that the jump would have to destroy may be alive, so it takes only printf's arguments.
  [[noreturn, gnu::format(printf, 2, 3)]] void Fail(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof(message), format, arguments);
    va_end(arguments);
    std::longjmp(jump, 1);
  }

  static constexpr const char* kCutShort = "it is cut short";

  std::jmp_buf jump;
  bool ended = false;  // the data ran out before the end marker
  char message[JMSG_LENGTH_MAX] = "";
};

// Counts the scans as the decoder comes to them, and the components that they carry.
struct ScanWatch : jpeg_progress_mgr {
  ScanWatch() : jpeg_progress_mgr() {
    progress_monitor = [](j_common_ptr common) {
      const auto& codec = *reinterpret_cast<j_decompress_ptr>(common);
      auto& watch = *static_cast<ScanWatch*>(codec.progress);
      if (codec.input_scan_number == watch.scans) return;
      watch.scans = codec.input_scan_number;
      if (watch.scans > kMaxScans) {
        static_cast<ErrorTrap*>(codec.err)->Fail(
            "it has more than %d scans, where cameras and encoders write about 10", kMaxScans);
      }
      for (int i = 0; i < codec.comps_in_scan; ++i)
        watch.components |= 1u << codec.cur_comp_info[i]->component_index;
    };
  }

  // Of a file whose data ended before its end marker: whether every component came in a scan, and
  // in a progressive file every coefficient to its last bit, as encoders send them.
  // Arithmetic-coded data may legally end before its last bytes, which the decoder takes as zeros,
  // so there only the end marker shows that the last scan came whole.
  bool Whole(const jpeg_decompress_struct& codec) const {
    if (codec.arith_code || components != (1u << codec.num_components) - 1) return false;
    if (!codec.progressive_mode) return true;
    for (int c = 0; c < codec.num_components; ++c) {
      if (!std::ranges::all_of(codec.coef_bits[c], [](int bits) { return bits == 0; }))
        return false;
    }
    return true;
  }

  int scans = 0;
  unsigned components = 0;
};

// How the decoder is asked for a file's colours, which then become ours.
enum class Colours { kGrey, kYcc, kRgb, kCmyk, kInvertedCmyk };

// Full range, as JFIF has it, in Q16 and rounded; in place, three bytes a pixel.
void RgbToYcc(uint8_t* row, int width) {
  for (uint8_t* pixel = row; pixel < row + 3 * width; pixel += 3) {
    const int r = pixel[0], g = pixel[1], b = pixel[2];
    pixel[0] = uint8_t((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
    pixel[1] = uint8_t((-11059 * r - 21709 * g + 32768 * b + (128 << 16) + 32767) >> 16);
    pixel[2] = uint8_t((32768 * r - 27439 * g - 5329 * b + (128 << 16) + 32767) >> 16);
  }
}

// Ink to light, from four bytes a pixel to three, in place. Adobe's files store each ink inverted,
// 255 where there is none, which is already the share of light that it lets through.
void CmykToRgb(uint8_t* row, int width, bool inverted) {
  const int flip = inverted ? 0 : 255;
  for (int x = 0; x < width; ++x) {
    const uint8_t* ink = row + 4 * x;
    const int c = ink[0] ^ flip, m = ink[1] ^ flip, y = ink[2] ^ flip, k = ink[3] ^ flip;
    uint8_t* light = row + 3 * x;  // not past the ink still to be read
    light[0] = uint8_t((c * k + 127) / 255);
    light[1] = uint8_t((m * k + 127) / 255);
    light[2] = uint8_t((y * k + 127) / 255);
  }
}

// `rows` has room for two rows of the file at four bytes a pixel. They are read as `colours` and
// left as Y Cb Cr, or grey.
void ReadRowPair(jpeg_decompress_struct& codec, Colours colours, JSAMPARRAY rows, int y,
                 Picture& picture) {
  const int step = colours == Colours::kGrey ? 1 : 3;
  const int width = int(codec.output_width);
  for (int i = 0; i < 2; ++i) {
    jpeg_read_scanlines(&codec, rows + i, 1);
    if (colours == Colours::kCmyk || colours == Colours::kInvertedCmyk)
      CmykToRgb(rows[i], width, colours == Colours::kInvertedCmyk);
    if (colours != Colours::kGrey && colours != Colours::kYcc) RgbToYcc(rows[i], width);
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

// What the decoder is to give for the file's colour space, and the kind that it becomes; nothing
// for one that is not read here.
std::optional<std::pair<J_COLOR_SPACE, Colours>> ColoursOf(const jpeg_decompress_struct& codec) {
  switch (codec.jpeg_color_space) {
    case JCS_GRAYSCALE:
      return {{JCS_GRAYSCALE, Colours::kGrey}};
    case JCS_YCbCr:
      return {{JCS_YCbCr, Colours::kYcc}};
    case JCS_RGB:
      return {{JCS_RGB, Colours::kRgb}};
    case JCS_CMYK:
    case JCS_YCCK:  // which the decoder turns to CMYK
      return {{JCS_CMYK, codec.saw_Adobe_marker ? Colours::kInvertedCmyk : Colours::kCmyk}};
    default:
      return std::nullopt;
  }
}

constexpr std::string_view kExifHeader("Exif\0\0", 6);

// The one APP1 segment that the orientation is read from: the first that is EXIF. A file may
// carry thousands of APP1 segments of up to 64 KB, as XMP, so every other one is skipped as it
// comes rather than kept.
struct KeptExif {
  const uint8_t* data = nullptr;  // in the decoder's pool for the image
  size_t size = 0;
};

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

constexpr std::string_view kProfileHeader("ICC_PROFILE\0", 12);

// What the reader keeps of the segments that it reads for itself; at `client_data`.
struct KeptSegments {
  KeptExif exif;
  ColourProfile* colour_profile;  // null when the profile is not asked for
};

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
    return std::string_view(reinterpret_cast<const char*>(lead), lead_size) == header;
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

// Reads an APP1 segment, and keeps the first that is EXIF, in the decoder's pool.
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
// the segment is one, up to the most that a profile has.
boolean ReadApp2(j_decompress_ptr codec) {
  ColourProfile* profile = static_cast<KeptSegments*>(codec->client_data)->colour_profile;
  const SegmentStart<kProfileHeader.size()> segment(codec);
  if (!profile || profile->size() == kMaxColourProfileChunks ||
      !segment.StartsWith(kProfileHeader)) {
    segment.Skip(codec);
    return TRUE;
  }
  segment.Read(codec, profile->emplace_back(segment.size).data());
  return TRUE;
}

// The EXIF orientation, 1 to 8, of a segment that starts with the EXIF header; kUpright when there
// is none or it cannot be trusted. The segment comes from outside, so every offset in it is checked
// against its end before it is read.
int ExifOrientation(const KeptExif& exif) {
  constexpr size_t kTiffHeaderSize = 8, kEntrySize = 12;
  constexpr uint32_t kOrientationTag = 0x0112, kShortType = 3;
  if (!exif.data) return kUpright;
  const std::span<const uint8_t> tiff(exif.data + kExifHeader.size(),
                                      exif.size - kExifHeader.size());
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

// Passes over `count` bytes of a source's input, filling it as often as that takes.
void SkipInput(j_decompress_ptr codec, long count) {
  jpeg_source_mgr& source = *codec->src;
  if (count <= 0) return;
  while (count > long(source.bytes_in_buffer)) {
    count -= long(source.bytes_in_buffer);
    source.fill_input_buffer(codec);
  }
  source.next_input_byte += count;
  source.bytes_in_buffer -= size_t(count);
}

// Feeds the decoder from a file, a chunk at a time and kMaxBite bytes of it at once, and stops it
// past kMaxJpegFileBytes.
struct FileSource : jpeg_source_mgr {
  explicit FileSource(std::FILE* stream) : jpeg_source_mgr(), file(stream) {
    init_source = term_source = [](j_decompress_ptr) {};
    fill_input_buffer = Fill;
    skip_input_data = SkipInput;
    resync_to_restart = jpeg_resync_to_restart;
  }

  static boolean Fill(j_decompress_ptr codec) {
    auto& source = *static_cast<FileSource*>(codec->src);
    if (source.unread < source.read) return Bite(source);
    size_t size = std::fread(source.chunk, 1, sizeof(source.chunk), source.file);
    source.unread = 0;
    source.read = size;
    source.total += size;
    if (source.total > kMaxJpegFileBytes) {
      auto& trap = *static_cast<ErrorTrap*>(codec->err);
      std::snprintf(trap.message, sizeof(trap.message), "%s", TooLarge().c_str());
      std::longjmp(trap.jump, 1);
    }
    if (size == 0) {
      if (source.total == 0) ERREXIT(codec, JERR_INPUT_EMPTY);
      WARNMS(codec, JWRN_JPEG_EOF);  // which the trap notes
      source.chunk[0] = 0xFF;
      source.chunk[1] = JPEG_EOI;
      source.read = 2;
    }
    return Bite(source);
  }

  // Gives the decoder the next of the chunk's unread bytes, at most kMaxBite of them.
  static boolean Bite(FileSource& source) {
    source.next_input_byte = source.chunk + source.unread;
    source.bytes_in_buffer = std::min(source.read - source.unread, kMaxBite);
    source.unread += source.bytes_in_buffer;
    return TRUE;
  }

  static std::string TooLarge() {
    return "larger than " + std::to_string(kMaxJpegFileBytes) +
           " bytes, more than any picture for the library needs";
  }

  std::FILE* file;
  int64_t total = 0;
  size_t read = 0;    // bytes of the chunk that hold the file
  size_t unread = 0;  // the first of them that the decoder has not been given
  JOCTET chunk[1 << 16];
};

// Feeds the decoder from memory, kMaxBite bytes at a time, and ends data that lacks its end marker
// with one, as libjpeg's own memory source does.
struct MemorySource : jpeg_source_mgr {
  explicit MemorySource(std::span<const uint8_t> bytes) : jpeg_source_mgr(), stream(bytes) {
    init_source = term_source = [](j_decompress_ptr) {};
    fill_input_buffer = Fill;
    skip_input_data = SkipInput;
    resync_to_restart = jpeg_resync_to_restart;
  }

  static boolean Fill(j_decompress_ptr codec) {
    auto& source = *static_cast<MemorySource*>(codec->src);
    static const JOCTET kEndMarker[] = {0xFF, JPEG_EOI};
    if (source.unread == source.stream.size()) {
      if (source.stream.empty()) ERREXIT(codec, JERR_INPUT_EMPTY);
      WARNMS(codec, JWRN_JPEG_EOF);  // which the trap notes
      source.next_input_byte = kEndMarker;
      source.bytes_in_buffer = sizeof(kEndMarker);
      return TRUE;
    }
    source.next_input_byte = source.stream.data() + source.unread;
    source.bytes_in_buffer = std::min(source.stream.size() - source.unread, kMaxBite);
    source.unread += source.bytes_in_buffer;
    return TRUE;
  }

  std::span<const uint8_t> stream;
  size_t unread = 0;  // the first byte that the decoder has not been given
};

// `attach(codec)` gives the decoder its source.
template <typename Attach>
bool Decode(jpeg_decompress_struct& codec, ErrorTrap& trap, Attach attach, Picture& picture,
            FileShape* file_shape, ColourProfile* colour_profile) {
  if (setjmp(trap.jump)) return false;
  ScanWatch scans;
  codec.progress = &scans;
  attach(&codec);
  KeptSegments kept = {.colour_profile = colour_profile};
  codec.client_data = &kept;
  jpeg_set_marker_processor(&codec, kExifMarker, ReadApp1);
  jpeg_set_marker_processor(&codec, kProfileMarker, ReadApp2);
  jpeg_read_header(&codec, TRUE);
  const int orientation = ExifOrientation(kept.exif);
  const FileShape shape =
      UprightShape(int(codec.image_width), int(codec.image_height), kTurns[orientation - 1]);
  if (file_shape) *file_shape = shape;
  const int width = codec.image_width & ~1;
  const int height = codec.image_height & ~1;
  if (width == 0 || height == 0) {
    trap.Fail("it is %dx%d, where a picture is at least 2x2 pixels", shape.width, shape.height);
  }
  if (int64_t{width} * height > kMaxPixels) {
    trap.Fail("it is %dx%d: more than the %lld million pixels that are read", shape.width,
              shape.height, static_cast<long long>(kMaxPixels / 1'000'000));
  }
  const auto colours = ColoursOf(codec);
  if (!colours) {
    trap.Fail("its %d colour components are of no kind that is read: grey, YCbCr, RGB or CMYK",
              codec.num_components);
  }
  codec.out_color_space = colours->first;
  codec.do_fancy_upsampling = FALSE;  // 4:2:0 chroma then arrives exactly as stored
  jpeg_start_decompress(&codec);
  picture = Picture(width, height);
  JSAMPARRAY rows =
      codec.mem->alloc_sarray(j_common_ptr(&codec), JPOOL_IMAGE, 4 * codec.output_width, 2);
  for (int y = 0; y < height; y += 2) ReadRowPair(codec, colours->second, rows, y, picture);
  // The data is read on to its end marker, where damage that left the rows readable comes to
  // light, as bytes that have no place before it. The decoder then frees the scan's records.
  while (codec.output_scanline < codec.output_height) jpeg_read_scanlines(&codec, rows, 1);
  const bool whole = scans.Whole(codec);
  jpeg_finish_decompress(&codec);
  if (trap.ended && !whole) trap.Fail("%s", ErrorTrap::kCutShort);
  picture = Upright(std::move(picture), orientation);
  return true;
}

template <typename Attach>
std::optional<Picture> DecodeFrom(Attach attach, std::string* error, FileShape* file_shape,
                                  ColourProfile* colour_profile) {
  ErrorTrap trap;
  jpeg_decompress_struct codec = {.err = &trap};
  jpeg_create_decompress(&codec);
  Picture picture;
  if (colour_profile) colour_profile->clear();
  const bool decoded = Decode(codec, trap, attach, picture, file_shape, colour_profile);
  jpeg_destroy_decompress(&codec);
  if (decoded) return picture;
  if (colour_profile) *colour_profile = {};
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
                                  FileShape* file_shape, ColourProfile* colour_profile) {
  MemorySource source(stream);
  return DecodeFrom([&source](j_decompress_ptr codec) { codec->src = &source; }, error, file_shape,
                    colour_profile);
}

std::optional<Picture> LoadJpeg(const std::string& path, std::string* error, FileShape* file_shape,
                                ColourProfile* colour_profile) {
  const auto fail = [error](const std::string& reason) {
    if (error) *error = reason;
    return std::nullopt;
  };
  // Standard input is read from where it stands, as a shell's < or a pipe leaves it.
  const int input = path == "-" ? dup(STDIN_FILENO) : -1;
  std::FILE* file =
      path == "-" ? (input < 0 ? nullptr : fdopen(input, "rb")) : std::fopen(path.c_str(), "rb");
  if (!file) {
    const int cause = errno;
    if (input >= 0) close(input);
    return fail(std::strerror(cause));
  }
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
    picture = DecodeFrom([&source](j_decompress_ptr codec) { codec->src = &source; }, error,
                         file_shape, colour_profile);
  }
  std::fclose(file);
  return picture;
}

void PutColourProfile(const ColourProfile& profile, std::vector<uint8_t>& stream) {
  constexpr size_t kMarkerSize = 2, kLengthSize = 2;
  constexpr int kStartMarker = 0xD8;
  const auto marker_at = [&stream](size_t at, int marker) {
    return stream.size() >= at + kMarkerSize && stream[at] == 0xFF && stream[at + 1] == marker;
  };
  if (profile.empty() || !marker_at(0, kStartMarker)) return;
  size_t at = kMarkerSize;
  if (marker_at(at, JPEG_APP0) && stream.size() >= at + kMarkerSize + kLengthSize) {
    const size_t length = size_t(stream[at + 2] << 8 | stream[at + 3]);
    at = std::min(at + kMarkerSize + length, stream.size());
  }
  size_t added = 0;
  for (const std::vector<uint8_t>& chunk : profile)
    added += kMarkerSize + kLengthSize + chunk.size();
  // Room is made with one insertion, which moves the rest of the stream once.
  auto to = stream.insert(stream.begin() + std::ptrdiff_t(at), added, 0);
  for (const std::vector<uint8_t>& chunk : profile) {
    const size_t length = kLengthSize + chunk.size();
    *to++ = 0xFF;
    *to++ = uint8_t(kProfileMarker);
    *to++ = uint8_t(length >> 8);
    *to++ = uint8_t(length);
    to = std::copy(chunk.begin(), chunk.end(), to);
  }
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
