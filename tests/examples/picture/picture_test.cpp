#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "examples/picture/picture.h"
#include "tests/examples/picture/exif_segment.h"

// After <cstdio>, which it needs.
#include <jpeglib.h>
// After <jpeglib.h>, which it needs.
#include <jerror.h>

namespace vxcam {

// As "1/2 (65533 bytes) 2/2 (1000 bytes) ", or "none: " and why.
void PrintTo(const ColourProfile& profile, std::ostream* out) {
  if (profile.chunks.empty()) *out << "none: " << profile.left_out;
  for (const ByteBlock& chunk : profile.chunks) {
    *out << int(chunk.size() > 12 ? chunk[12] : -1) << "/"
         << int(chunk.size() > 13 ? chunk[13] : -1) << " (" << chunk.size() << " bytes) ";
  }
}

namespace {

using Bytes = std::vector<uint8_t>;

struct Ycc {
  uint8_t y, cb, cr;
};

// The file is four flat quadrants, A B over C D, split at column 32 and row 16: the reader drops
// the odd last column and row, and every 8 x 8 block of either plane is one colour, so the JPEG
// keeps them within a level or two. No two quadrants share a colour, nor one swaps another's Cb Cr.
constexpr int kWidth = 65, kHeight = 33, kTolerance = 2;
constexpr Ycc kQuadrants[] = {{40, 90, 160}, {90, 160, 210}, {160, 210, 40}, {210, 40, 90}};

// How a file is written: its stored colour space, and its scans.
struct Style {
  const char* name;
  J_COLOR_SPACE stored = JCS_YCbCr;
  bool adobe = true;  // for CMYK: the marker that says that the inks are stored inverted
  bool progressive = false;
  std::vector<jpeg_scan_info> scans = {};  // of the encoder's choice when empty
  bool arithmetic = false;                 // coded so, where otherwise by Huffman tables
};

// A file of `width` x `height` pixels of `components` samples in `space`, stored as `style` says,
// with the APP1 `segments` right after its own header; `fill(y, row)` makes each row.
template <typename Fill>
Bytes Compress(int width, int height, int components, J_COLOR_SPACE space, const Style& style,
               const std::vector<Bytes>& segments, Fill fill) {
  jpeg_error_mgr errors;
  jpeg_compress_struct codec = {.err = jpeg_std_error(&errors)};
  jpeg_create_compress(&codec);
  unsigned char* stream = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&codec, &stream, &size);
  codec.image_width = width;
  codec.image_height = height;
  codec.input_components = components;
  codec.in_color_space = space;
  jpeg_set_defaults(&codec);
  jpeg_set_quality(&codec, 95, TRUE);
  jpeg_set_colorspace(&codec, style.stored);
  if (style.stored == JCS_CMYK) codec.write_Adobe_marker = style.adobe;
  if (style.progressive) jpeg_simple_progression(&codec);
  codec.arith_code = style.arithmetic;
  if (!style.scans.empty()) {
    codec.scan_info = style.scans.data();
    codec.num_scans = int(style.scans.size());
  }
  jpeg_start_compress(&codec, TRUE);
  for (const Bytes& segment : segments)
    jpeg_write_marker(&codec, JPEG_APP0 + 1, segment.data(), segment.size());
  std::vector<uint8_t> row(size_t(width) * components);
  for (int y = 0; y < height; ++y) {
    fill(y, row.data());
    JSAMPROW rows = row.data();
    jpeg_write_scanlines(&codec, &rows, 1);
  }
  jpeg_finish_compress(&codec);
  jpeg_destroy_compress(&codec);
  Bytes file(stream, stream + size);
  std::free(stream);
  return file;
}

Bytes Encode(const std::vector<Bytes>& segments) {
  return Compress(kWidth, kHeight, 3, JCS_YCbCr, {"YCbCr"}, segments, [](int y, uint8_t* row) {
    for (int x = 0; x < kWidth; ++x) {
      const Ycc& colour = kQuadrants[2 * (y >= kHeight / 2) + (x >= kWidth / 2)];
      row[3 * x] = colour.y;
      row[3 * x + 1] = colour.cb;
      row[3 * x + 2] = colour.cr;
    }
  });
}

Bytes Exif(uint16_t orientation, bool big_endian = false) {
  return ExifSegment(orientation, kWidth, big_endian);
}

// `layout` names the quadrants of the picture read, left to right and top to bottom.
void ExpectQuadrants(const std::optional<Picture>& picture, int width, int height,
                     std::string_view layout) {
  ASSERT_TRUE(picture) << layout;
  ASSERT_EQ(picture->width, width) << layout;
  ASSERT_EQ(picture->height, height) << layout;
  int wrong = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Ycc& colour = kQuadrants[layout[2 * (y >= height / 2) + (x >= width / 2)] - 'A'];
      const uint8_t* pair = picture->chroma() + size_t(y / 2) * width + (x & ~1);
      const uint8_t read[] = {picture->luma()[size_t(y) * width + x], pair[1], pair[0]};
      const uint8_t meant[] = {colour.y, colour.cb, colour.cr};
      for (int i = 0; i < 3; ++i) wrong += std::abs(read[i] - meant[i]) > kTolerance;
    }
  }
  EXPECT_EQ(wrong, 0) << layout;
}

TEST(Picture, EveryOrientationReadsUpright) {
  // Worked by hand from what each value says of the file's first row and first column.
  const char* layouts[] = {"ABCD", "BADC", "DCBA", "CDAB", "ACBD", "CADB", "DBCA", "BDAC"};
  for (uint16_t orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    const bool across = orientation >= 5;
    FileShape file;
    ExpectQuadrants(DecodeJpeg(Encode({Exif(orientation, orientation % 2)}), nullptr, &file),
                    across ? 32 : 64, across ? 64 : 32, layouts[orientation - 1]);
    EXPECT_EQ(file.width, across ? kHeight : kWidth);
    EXPECT_EQ(file.height, across ? kWidth : kHeight);
    // The dropped column and row are those that meet at the file's last corner, which is in D.
    const size_t corner = std::string_view(layouts[orientation - 1]).find('D');
    EXPECT_EQ(file.cut_edges,
              (corner % 2 ? kRightEdge : kLeftEdge) | (corner / 2 ? kBottomEdge : kTopEdge));
  }
  // Phones often write a second APP1 segment, which is not EXIF, and it may come first.
  const Bytes metadata = {'m', 'e', 't', 'a', 0, 'I', 'I', 42, 0};
  ExpectQuadrants(DecodeJpeg(Encode({metadata, Exif(6)})), 32, 64, "CADB");
}

// `file` with `segments` put in after its start marker, each as a segment of `marker`.
Bytes BehindSegments(const Bytes& file, const std::vector<const Bytes*>& segments,
                     uint8_t marker = JPEG_APP0 + 1) {
  Bytes joined(file.begin(), file.begin() + 2);
  for (const Bytes* segment : segments) {
    const size_t length = segment->size() + 2;
    joined.insert(joined.end(), {0xFF, marker, uint8_t(length >> 8), uint8_t(length)});
    joined.insert(joined.end(), segment->begin(), segment->end());
  }
  joined.insert(joined.end(), file.begin() + 2, file.end());
  return joined;
}

// Leaves the process no more than `headroom` bytes of address space beyond what it has mapped.
bool LimitHeadroom(rlim_t headroom) {
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  const rlimit limit = {pages * rlim_t(sysconf(_SC_PAGESIZE)) + headroom, RLIM_INFINITY};
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

// Decodes `file` with no more than `headroom` bytes of address space beyond what the process has
// mapped: 0 when it gives `meant`, else 1, and the error on stderr. For a process of its own.
int DecodeWithin(rlim_t headroom, const Bytes& file, const Picture& meant) {
  if (!LimitHeadroom(headroom)) return 1;
  std::string error = "read, but not as the first EXIF segment turns it";
  if (DecodeJpeg(file, &error) == meant) return 0;
  std::fprintf(stderr, "%s\n", error.c_str());
  return 1;
}

// Phones and editors write XMP in APP1 segments, and a file may hold thousands of them, each of up
// to 64 KB. Only the first EXIF one is kept: read within a few megabytes, such a file gives the
// orientation of its first EXIF segment, and a later one is ignored.
TEST(Picture, ManyLargeApp1SegmentsCostNoMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a question of address space, which the sanitizers distort";
#endif
  constexpr int kXmpSegments = 500;
  Bytes xmp(65533, ' ');
  const char kXmpHeader[] = "http://ns.adobe.com/xap/1.0/";
  std::copy(kXmpHeader, kXmpHeader + sizeof(kXmpHeader), xmp.begin());
  const Bytes turned = Exif(6), upside_down = Exif(3);
  std::vector<const Bytes*> segments(kXmpSegments, &xmp);
  segments.insert(segments.begin() + kXmpSegments / 2, &turned);
  segments.push_back(&upside_down);
  const Bytes file = BehindSegments(Encode({}), segments);
  ASSERT_GT(file.size(), size_t(kXmpSegments) * xmp.size());
  const std::optional<Picture> meant = DecodeJpeg(Encode({turned}));
  ASSERT_TRUE(meant);
  constexpr rlim_t kHeadroom = 8 << 20;  // bytes, where the XMP holds 32 MB
  EXPECT_EXIT(std::exit(DecodeWithin(kHeadroom, file, *meant)), ::testing::ExitedWithCode(0), "");
}

// Chunk `number` of a colour profile of `count` chunks, `size` bytes long with its header. The
// first holds the profile's header, which says that the profile is `length` bytes long, by default
// that of `count` chunks of this size, and for `space` colours.
Bytes ProfileChunk(uint8_t number, uint8_t count, size_t size, std::string_view space = "RGB ",
                   std::optional<uint32_t> length = std::nullopt) {
  Bytes chunk = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, number, count};
  for (size_t i = 0; chunk.size() < size; ++i) chunk.push_back(uint8_t(i * number + i / 251));
  constexpr size_t kLengthAt = 14, kSpaceAt = 14 + 16;
  const uint32_t said = length.value_or(uint32_t(count * (size - kLengthAt)));
  for (size_t i = 0; number == 1 && i < 4 && kLengthAt + i < size; ++i)
    chunk[kLengthAt + i] = uint8_t(said >> (24 - 8 * i));
  if (number == 1 && size >= kSpaceAt + space.size())
    std::copy(space.begin(), space.end(), chunk.begin() + kSpaceAt);
  return chunk;
}

// A file's colour profile is kept whole and in its order among APP2 segments of other kinds, and
// put back behind a stream's JFIF segment it is read as it was. A profile read into one that held
// another is the file's alone, and a refused file gives none.
TEST(Picture, ColourProfileIsKeptInOrderAndPutBack) {
  const Bytes first = ProfileChunk(1, 2, 65533, "RGB ", 65519 + 986),
              second = ProfileChunk(2, 2, 1000);
  const Bytes pictures_index = {'M', 'P', 'F', 0, 'I', 'I', 42, 0};
  const Bytes file = BehindSegments(Encode({}), {&pictures_index, &first, &pictures_index, &second},
                                    JPEG_APP0 + 2);
  ColourProfile profile;
  const std::optional<Picture> picture = DecodeJpeg(file, nullptr, nullptr, &profile);
  ExpectQuadrants(picture, 64, 32, "ABCD");
  EXPECT_EQ(profile, (ColourProfile{{first, second}, ""}));

  ByteBlock plain = Encode({});
  ASSERT_TRUE(PutColourProfile(profile, plain));
  ASSERT_EQ(plain[3], JPEG_APP0);
  const size_t after_jfif = 4 + size_t(plain[4] << 8 | plain[5]);
  EXPECT_EQ(plain[after_jfif + 1], JPEG_APP0 + 2);
  ColourProfile read_back;
  EXPECT_EQ(DecodeJpeg(plain, nullptr, nullptr, &read_back), picture);
  EXPECT_EQ(read_back, profile);

  ASSERT_TRUE(DecodeJpeg(file, nullptr, nullptr, &read_back));
  EXPECT_EQ(read_back, profile);
  read_back.left_out = "of an earlier file";
  ASSERT_TRUE(DecodeJpeg(Encode({}), nullptr, nullptr, &read_back));
  EXPECT_EQ(read_back, ColourProfile{});
  EXPECT_FALSE(DecodeJpeg({file.data(), file.size() - 40}, nullptr, nullptr, &profile));
  EXPECT_EQ(profile, ColourProfile{});
}

// The chunks of `count`, as many as `numbers` has, the first of `space` and `length`.
std::vector<Bytes> Chunks(std::initializer_list<uint8_t> numbers, uint8_t count,
                          std::string_view space = "RGB ",
                          std::optional<uint32_t> length = std::nullopt) {
  std::vector<Bytes> chunks;
  for (const uint8_t number : numbers)
    chunks.push_back(ProfileChunk(number, count, 200, space, length));
  return chunks;
}

// A profile is given only where its chunks make one whole profile for the colours of the picture
// read, which are RGB: in its order, wherever the file has them. Otherwise none is, and it says
// why.
TEST(Picture, ColourProfileIsGivenOnlyWholeAndForRgb) {
  std::vector<Bytes> every_number;
  for (int number = 255; number >= 1; --number)
    every_number.push_back(ProfileChunk(number, 255, 40));
  std::vector<Bytes> one_twice = every_number;
  one_twice.push_back(ProfileChunk(7, 255, 40));
  Bytes numberless = ProfileChunk(1, 1, 200);
  numberless.resize(12);
  const struct {
    const char* what;
    std::vector<Bytes> chunks;
    size_t given;  // chunks, numbered 1 on in turn
    std::string left_out;
  } cases[] = {
      {"in order", Chunks({1, 2, 3}, 3), 3, ""},
      {"out of order", Chunks({2, 3, 1}, 3), 3, ""},
      {"the most that there can be, from the last", every_number, 255, ""},
      {"one more than that", one_twice, 0,
       "its chunks do not make one: chunk 7 of 255 comes twice"},
      {"repeated", Chunks({1, 2, 2, 3}, 3), 0,
       "its chunks do not make one: chunk 2 of 3 comes twice"},
      {"missing", Chunks({1, 3}, 3), 0, "its chunks do not make one: chunk 2 of 3 is missing"},
      {"missing the last", Chunks({1, 2}, 3), 0,
       "its chunks do not make one: chunk 3 of 3 is missing"},
      {"counts that disagree",
       {ProfileChunk(1, 3, 200), ProfileChunk(2, 4, 200), ProfileChunk(3, 3, 200)},
       0,
       "its chunks do not make one: one says that there are 3, another 4"},
      {"a number past the count", Chunks({1, 4}, 3), 0,
       "its chunks do not make one: one is numbered 4 of 3"},
      {"a number 0", Chunks({0}, 1), 0, "its chunks do not make one: one is numbered 0 of 1"},
      {"no number", {numberless}, 0, "its chunks do not make one: one has no number"},
      {"too short for its header",
       {ProfileChunk(1, 1, 14 + 19)},
       0,
       "it is too short to say what colours it is for"},
      {"longer than its chunks hold",
       {ProfileChunk(1, 2, 314, "RGB ", 5000), ProfileChunk(2, 2, 314)},
       0,
       "it says that it is 5000 bytes long, but its chunks hold 600"},
      {"of no length", Chunks({1, 2}, 2, "RGB ", 0), 0,
       "it says that it is 0 bytes long, but its chunks hold 372"},
      {"shorter than a profile's header",
       {ProfileChunk(1, 1, 14 + 20)},
       0,
       "it is 20 bytes long, shorter than the 128 of a profile's header"},
      {"of CMYK", Chunks({1, 2}, 2, "CMYK"), 0,
       "it is for CMYK colours, not the RGB of the picture"},
      {"of a space that cannot be printed", Chunks({1}, 1, "\x1b[2J"), 0,
       "it is for colours other than the RGB of the picture"},
  };
  for (const auto& [what, chunks, given, left_out] : cases) {
    SCOPED_TRACE(what);
    std::vector<const Bytes*> segments;
    for (const Bytes& chunk : chunks) segments.push_back(&chunk);
    ColourProfile profile;
    ASSERT_TRUE(DecodeJpeg(BehindSegments(Encode({}), segments, JPEG_APP0 + 2), nullptr, nullptr,
                           &profile));
    EXPECT_EQ(profile.left_out, left_out);
    ASSERT_EQ(profile.chunks.size(), given);
    for (size_t i = 0; i < given; ++i) {
      const Bytes* meant = *std::ranges::find(segments, uint8_t(i + 1),
                                              [](const Bytes* chunk) { return (*chunk)[12]; });
      EXPECT_EQ(profile.chunks[i], *meant) << "chunk " << i + 1;
    }
  }
}

TEST(Picture, UntrustworthyOrientationIsIgnored) {
  // Each spoils a segment that would otherwise turn the picture a quarter.
  const struct {
    const char* what;
    void (*spoil)(Bytes& segment);
  } cases[] = {
      {"cut in the header", [](Bytes& s) { s.resize(12); }},
      {"cut in the orientation's entry", [](Bytes& s) { s.resize(36); }},
      {"a byte order mark of neither kind", [](Bytes& s) { s[7] = 'M'; }},
      {"the other byte order than its numbers'", [](Bytes& s) { s[6] = s[7] = 'M'; }},
      {"a directory past the end", [](Bytes& s) { s[10] = 37; }},
      {"a directory offset that wraps around",
       [](Bytes& s) { s[10] = s[11] = s[12] = s[13] = 0xff; }},
      {"more entries than fit", [](Bytes& s) { s[14] = s[15] = 0xff; }},
      {"an orientation that is not a short", [](Bytes& s) { s[30] = 4; }},
      {"an orientation of two values", [](Bytes& s) { s[32] = 2; }},
      {"an orientation of 9", [](Bytes& s) { s[36] = 9; }},
      {"no EXIF signature", [](Bytes& s) { s[5] = 1; }},
  };
  for (const auto& [what, spoil] : cases) {
    Bytes segment = Exif(6);
    spoil(segment);
    SCOPED_TRACE(what);
    ExpectQuadrants(DecodeJpeg(Encode({segment})), 64, 32, "ABCD");
  }
}

// The quadrants of a 64 x 32 picture, as R G B; each fills whole blocks of both planes.
constexpr uint8_t kRgbQuadrants[4][3] = {
    {200, 40, 40}, {40, 160, 60}, {50, 70, 200}, {230, 210, 60}};

// The inks of a pixel, as Adobe stores them: 255 for none. Black takes what the three share.
void InvertedInks(const uint8_t* rgb, uint8_t* inks) {
  const int k = std::max({rgb[0], rgb[1], rgb[2]});
  for (int i = 0; i < 3; ++i) inks[i] = uint8_t((rgb[i] * 255 + k / 2) / k);
  inks[3] = uint8_t(k);
}

// Of kRgbQuadrants, stored as `style` says.
Bytes EncodeQuadrants(const Style& style) {
  constexpr int kWide = 64, kHigh = 32;
  const bool cmyk = style.stored == JCS_CMYK || style.stored == JCS_YCCK;
  const bool two = style.stored == JCS_UNKNOWN;
  const int components = cmyk ? 4 : two ? 2 : 3;
  const auto fill = [&](int y, uint8_t* row) {
    for (int x = 0; x < kWide; ++x) {
      const uint8_t* rgb = kRgbQuadrants[2 * (y >= kHigh / 2) + (x >= kWide / 2)];
      uint8_t* pixel = row + x * components;
      std::copy(rgb, rgb + std::min(components, 3), pixel);
      if (!cmyk) continue;
      InvertedInks(rgb, pixel);
      if (!style.adobe)
        for (int i = 0; i < 4; ++i) pixel[i] = uint8_t(255 - pixel[i]);
    }
  };
  return Compress(kWide, kHigh, components,
                  cmyk  ? JCS_CMYK
                  : two ? JCS_UNKNOWN
                        : JCS_RGB,
                  style, {}, fill);
}

// Of two pictures of one size, the largest difference of a luma or chroma byte.
int Difference(const Picture& a, const Picture& b) {
  int most = 0;
  for (size_t i = 0; i < a.bytes.size(); ++i)
    most = std::max(most, std::abs(a.bytes[i] - b.bytes[i]));
  return most;
}

TEST(Picture, RgbAndCmykFilesReadAsTheirYccAlike) {
  const std::optional<Picture> reference = DecodeJpeg(EncodeQuadrants({"YCbCr"}));
  ASSERT_TRUE(reference);
  ASSERT_EQ(reference->width, 64);
  const Style styles[] = {{"RGB", JCS_RGB},
                          {"Adobe's inverted CMYK", JCS_CMYK},
                          {"CMYK without Adobe's marker", JCS_CMYK, false},
                          {"YCCK, which has Adobe's marker", JCS_YCCK},
                          {"progressive RGB", JCS_RGB, true, true}};
  for (const Style& style : styles) {
    std::string error;
    const std::optional<Picture> picture = DecodeJpeg(EncodeQuadrants(style), &error);
    ASSERT_TRUE(picture) << style.name << ": " << error;
    ASSERT_EQ(picture->bytes.size(), reference->bytes.size()) << style.name;
    EXPECT_LE(Difference(*picture, *reference), 3) << style.name;
  }
  std::string error;
  EXPECT_FALSE(DecodeJpeg(EncodeQuadrants({"two components", JCS_UNKNOWN}), &error));
  EXPECT_EQ(error, "its 2 colour components are of no kind that is read: grey, YCbCr, RGB or CMYK");
}

// Of the RGB quadrants, stored as `style` says, or grey.
Bytes EncodeStored(const Style& style) {
  if (style.stored != JCS_GRAYSCALE) return EncodeQuadrants(style);
  return Compress(kWidth, kHeight, 1, JCS_GRAYSCALE, style, {},
                  [](int, uint8_t* row) { std::fill_n(row, kWidth, 90); });
}

// A profile for RGB colours describes only a file whose own colours are RGB, or YCbCr, which are
// RGB too: on a grey or a CMYK file, whose picture a viewer shows without it, it would show the
// colours written wrong. Nor is a profile for the file's own colours given, as they are not the
// picture's.
TEST(Picture, ColourProfileIsGivenOnlyForTheFilesOwnColours) {
  const struct {
    Style style;
    std::string_view space;
    std::string left_out;
  } cases[] = {
      {{"YCbCr"}, "RGB ", ""},
      {{"RGB", JCS_RGB}, "RGB ", ""},
      {{"grey", JCS_GRAYSCALE}, "RGB ", "it is for RGB colours, but the file's own are grey"},
      {{"CMYK without Adobe's marker", JCS_CMYK, false},
       "RGB ",
       "it is for RGB colours, but the file's own are CMYK"},
      {{"YCCK, which has Adobe's marker", JCS_YCCK},
       "RGB ",
       "it is for RGB colours, but the file's own are CMYK"},
      {{"grey", JCS_GRAYSCALE}, "GRAY", "it is for GRAY colours, not the RGB of the picture"},
      {{"CMYK", JCS_CMYK}, "CMYK", "it is for CMYK colours, not the RGB of the picture"},
  };
  for (const auto& [style, space, left_out] : cases) {
    SCOPED_TRACE(std::string(style.name) + " with a profile for " + std::string(space));
    const Bytes chunk = ProfileChunk(1, 1, 200, space);
    ColourProfile profile;
    ASSERT_TRUE(DecodeJpeg(BehindSegments(EncodeStored(style), {&chunk}, JPEG_APP0 + 2), nullptr,
                           nullptr, &profile));
    EXPECT_EQ(profile,
              (left_out.empty() ? ColourProfile{{chunk}, ""} : ColourProfile{{}, left_out}));
  }
}

// Chunks after the picture are joined to those before it. A file that lacks only its end marker
// may end inside one, which is then no chunk: the bytes past the data, which the decoder makes up,
// are not the profile's. One that ends inside a segment of another kind keeps its profile.
TEST(Picture, ColourProfileCutShortAfterThePictureIsNotGiven) {
  const Bytes first = ProfileChunk(1, 2, 200, "RGB ", 186 + 286), second = ProfileChunk(2, 2, 300);
  Bytes pictures_index = {'M', 'P', 'F', 0};
  pictures_index.resize(100);
  const Bytes before = BehindSegments(Encode({}), {&first}, JPEG_APP0 + 2);
  const Bytes after = BehindSegments({0xFF, 0xD8}, {&second, &pictures_index}, JPEG_APP0 + 2);
  Bytes file(before.begin(), before.end() - 2);  // up to its end marker
  file.insert(file.end(), after.begin() + 2, after.end());
  const size_t ended = file.size() - 4 - pictures_index.size();  // where the second chunk does
  file.insert(file.end(), {0xFF, JPEG_EOI});
  const struct {
    const char* what;
    size_t size;
    ColourProfile profile;
  } cases[] = {
      {"whole", file.size(), {{first, second}, ""}},
      {"without its end marker", file.size() - 2, {{first, second}, ""}},
      {"ending where the chunk does", ended, {{first, second}, ""}},
      {"cut in the segment after it, before it says its kind", ended + 10, {{first, second}, ""}},
      {"cut two bytes short",
       ended - 2,
       {{}, "its chunks do not make one: chunk 2 of 2 is cut short"}},
      {"cut in its share of the profile",
       ended - 100,
       {{}, "its chunks do not make one: chunk 2 of 2 is cut short"}},
      {"cut before its number",
       ended - 300 + 12,
       {{}, "its chunks do not make one: one is cut short"}},
  };
  for (const auto& [what, size, meant] : cases) {
    SCOPED_TRACE(what);
    ColourProfile profile;
    std::string error;
    ExpectQuadrants(DecodeJpeg({file.data(), size}, &error, nullptr, &profile), 64, 32, "ABCD");
    EXPECT_EQ(profile, meant);
  }
}

// A picture is written as a JPEG file that reads back as it was, the encoder's stream whole, and
// one that the encoder refuses, larger than a JPEG can be or empty, or has not the memory for, is
// refused with its reason and writes nothing.
TEST(Picture, SaveJpegWritesAPictureOrSaysWhyNot) {
  const std::string path = testing::TempDir() + "saved" + std::to_string(getpid()) + ".jpg";
  Picture flat(64, 32, 90);
  std::fill(flat.chroma(), flat.chroma() + 64 * 16, 140);
  std::string error;
  ASSERT_TRUE(SaveJpeg(flat, path, 95, &error)) << error;
  const std::optional<Picture> read = LoadJpeg(path, &error);
  std::remove(path.c_str());
  ASSERT_TRUE(read) << error;
  EXPECT_LE(Difference(*read, flat), 1);
  // Of noise, which the encoder cannot make much smaller: a stream of many times the first block
  // that it is written into.
  constexpr int kNoiseWidth = 1024, kNoiseHeight = 2048;
  Picture noise(kNoiseWidth, kNoiseHeight);
  uint32_t seed = 1;
  for (uint8_t* luma = noise.luma(); luma < noise.chroma(); ++luma)
    *luma = uint8_t((seed = seed * 1103515245 + 12345) >> 24);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && \
    !defined(VXCAM_TESTS_EMULATED)
  // A stream that memory cannot hold as it grows is not written, and the encoder's want of memory
  // is said in words. The encoder is left room for its own records and the stream's first blocks
  // alone: the room that the heap holds free, which earlier tests leave as they may, is taken
  // first. (The sanitizers and an emulator distort address space.)
  EXPECT_EXIT(
      {
        constexpr size_t kLeft = 768 << 10;
        mallopt(M_MMAP_THRESHOLD, 64 << 10);  // so that the room left is a mapping of its own
        bool limited = LimitHeadroom(1 << 20);
        void* left = std::malloc(kLeft);
        limited &= left != nullptr;
        for (size_t size = 1 << 20; size >= 16; size /= 2) {
          while (void* taken = std::malloc(size)) *static_cast<volatile char*>(taken) = 0;
        }
        std::free(left);
        const bool encoded_anyway = limited && SaveJpeg(noise, path, 95, &error);
        std::fputs(error.c_str(), stderr);
        std::exit(encoded_anyway || access(path.c_str(), F_OK) == 0);
      },
      ::testing::ExitedWithCode(0), "^there is not enough memory to encode it$");
  std::remove(path.c_str());
#endif
  // Else it is the encoder's byte for byte, its every block's edge whole.
  ASSERT_TRUE(SaveJpeg(noise, path, 95, &error)) << error;
  std::ifstream saved(path, std::ios::binary);
  const Bytes written{std::istreambuf_iterator<char>(saved), {}};
  std::remove(path.c_str());
  const Bytes encoded =
      Compress(kNoiseWidth, kNoiseHeight, 3, JCS_YCbCr, {"YCbCr"}, {}, [&](int y, uint8_t* row) {
        for (int x = 0; x < kNoiseWidth; ++x) {
          row[3 * x] = noise.luma()[y * kNoiseWidth + x];
          row[3 * x + 1] = row[3 * x + 2] = 128;
        }
      });
  EXPECT_GT(encoded.size(), 32u << 16);
  EXPECT_EQ(written, encoded);

  const struct {
    int width, height;
    const char* error;
  } refused[] = {
      {66'000, 2, "Maximum supported image dimension is 65500 pixels"},
      {0, 0, "Empty JPEG image (DNL not supported)"},
  };
  for (const auto& [width, height, meant] : refused) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    error.clear();
    EXPECT_FALSE(SaveJpeg(Picture(width, height), path, 95, &error));
    EXPECT_EQ(error, meant);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
  }
}

// Offsets of each start-of-scan marker, after the first, in the file.
std::vector<size_t> LaterScans(const Bytes& file) {
  std::vector<size_t> starts;
  for (size_t at = 2; at + 1 < file.size(); ++at) {
    if (file[at] == 0xFF && file[at + 1] == 0xDA) starts.push_back(at);
  }
  starts.erase(starts.begin());
  return starts;
}

TEST(Picture, FileWithoutItsEndMarkerIsReadWhenEveryScanCame) {
  const Style styles[] = {
      {"baseline"},
      {"progressive", JCS_YCbCr, true, true},
      {"a sequential scan per component",
       JCS_YCbCr,
       true,
       false,
       {{1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}}},
  };
  for (const Style& style : styles) {
    SCOPED_TRACE(style.name);
    const Bytes file = EncodeQuadrants(style);
    const std::optional<Picture> whole = DecodeJpeg(file);
    ASSERT_TRUE(whole);
    std::string error;
    const std::optional<Picture> unended = DecodeJpeg({file.data(), file.size() - 2}, &error);
    ASSERT_TRUE(unended) << error;
    EXPECT_EQ(*unended, *whole);
    // Cut before a later scan, and then in the midst of the last one's data.
    std::vector<size_t> cuts = LaterScans(file);
    cuts.push_back(file.size() - 40);
    for (const size_t cut : cuts) {
      EXPECT_FALSE(DecodeJpeg({file.data(), cut}, &error)) << cut;
      EXPECT_EQ(error, "it is cut short") << cut;
    }
  }
  std::string error;
  const Bytes file = EncodeQuadrants({"baseline"});
  EXPECT_FALSE(DecodeJpeg({file.data(), 100}, &error));  // in the header
  EXPECT_EQ(error, "it is cut short");
}

// What libjpeg itself says of a file that it reads to its end marker: the first warning or the
// error that it gives, empty when it finds nothing wrong, and whether that came only once every row
// had been read.
struct Verdict {
  std::string message;
  bool after_the_rows = false;
};

struct Witness : jpeg_error_mgr {
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = "";
  bool rows_read = false, after_the_rows = false;
};

// Gives the decoder a file a byte at a time, and an end marker past its end as libjpeg's own memory
// source does. The decoder then takes the careful road through every code: given a few kilobytes at
// once, it decodes a block on a quicker road that takes a code that no table holds as a zero and
// says nothing of it.
struct TrickleSource : jpeg_source_mgr {
  explicit TrickleSource(const Bytes& bytes) : jpeg_source_mgr(), file(bytes) {
    init_source = term_source = [](j_decompress_ptr) {};
    fill_input_buffer = [](j_decompress_ptr codec) -> boolean {
      auto& source = *static_cast<TrickleSource*>(codec->src);
      static const JOCTET kEndMarker[] = {0xFF, JPEG_EOI};
      if (source.next < source.file.size()) {
        source.next_input_byte = &source.file[source.next++];
        source.bytes_in_buffer = 1;
      } else {
        WARNMS(codec, JWRN_JPEG_EOF);
        source.next_input_byte = kEndMarker;
        source.bytes_in_buffer = sizeof(kEndMarker);
      }
      return TRUE;
    };
    skip_input_data = [](j_decompress_ptr codec, long count) {
      for (; count > 0; --count) {
        if (codec->src->bytes_in_buffer == 0) codec->src->fill_input_buffer(codec);
        ++codec->src->next_input_byte;
        --codec->src->bytes_in_buffer;
      }
    };
    resync_to_restart = jpeg_resync_to_restart;
  }

  const Bytes& file;
  size_t next = 0;
};

// Nothing that the jump would have to destroy is alive in here.
void ReadToTheEnd(const Bytes& file, Witness& witness) {
  jpeg_std_error(&witness);
  witness.emit_message = [](j_common_ptr codec, int level) {
    auto& seen = *static_cast<Witness*>(codec->err);
    if (level >= 0 || seen.message[0]) return;
    seen.format_message(codec, seen.message);
    seen.after_the_rows = seen.rows_read;
  };
  witness.error_exit = [](j_common_ptr codec) {
    codec->err->emit_message(codec, -1);
    std::longjmp(static_cast<Witness*>(codec->err)->jump, 1);
  };
  jpeg_decompress_struct codec = {.err = &witness};
  jpeg_create_decompress(&codec);
  TrickleSource source(file);
  if (!setjmp(witness.jump)) {
    codec.src = &source;
    jpeg_read_header(&codec, TRUE);
    jpeg_start_decompress(&codec);
    JSAMPARRAY row = codec.mem->alloc_sarray(j_common_ptr(&codec), JPOOL_IMAGE,
                                             codec.output_width * codec.output_components, 1);
    while (codec.output_scanline < codec.output_height) jpeg_read_scanlines(&codec, row, 1);
    witness.rows_read = true;
    jpeg_finish_decompress(&codec);
  }
  jpeg_destroy_decompress(&codec);
}

Verdict LibjpegVerdict(const Bytes& file) {
  Witness witness;
  ReadToTheEnd(file, witness);
  return {witness.message, witness.after_the_rows};
}

// A photograph's worth of detail in 64 x 64 pixels, so that its data is a few kilobytes.
Bytes EncodeTexture() {
  constexpr int kSide = 64;
  return Compress(kSide, kSide, 3, JCS_RGB, {"YCbCr"}, {}, [](int y, uint8_t* row) {
    for (int x = 0; x < kSide; ++x) {
      for (int c = 0; c < 3; ++c)
        row[3 * x + c] = uint8_t((x * x * (c + 3) + y * y * 5 + x * y * (7 - c)) / (c + 5));
    }
  });
}

// Each byte of the picture's data changed in turn: every change that libjpeg finds, while it reads
// the rows or only at the end marker (where bytes that have no place come to light), refuses the
// file with what libjpeg says of it, and every other change still gives a picture.
TEST(Picture, DamageThatLibjpegFindsRefusesTheFile) {
  const Bytes sound = EncodeTexture();
  ASSERT_EQ(LibjpegVerdict(sound).message, "");
  const uint8_t kScanMarker[] = {0xFF, 0xDA};
  const size_t scan = size_t(std::ranges::search(sound, kScanMarker).begin() - sound.begin());
  const size_t data = scan + 2 + size_t(sound[scan + 2] << 8 | sound[scan + 3]);
  const size_t end_marker = sound.size() - 2;
  int found = 0, found_at_the_end = 0;
  for (size_t at = data; at < end_marker; ++at) {
    Bytes damaged = sound;
    damaged[at] ^= 0x24;
    const Verdict libjpeg = LibjpegVerdict(damaged);
    std::string error;
    const std::optional<Picture> picture = DecodeJpeg(damaged, &error);
    EXPECT_EQ(picture ? "" : error, libjpeg.message) << "byte " << at;
    found += !libjpeg.message.empty();
    found_at_the_end += libjpeg.after_the_rows;
  }
  EXPECT_GT(found_at_the_end, 0);
  EXPECT_LT(found, int(end_marker - data));
}

// Stray bytes right before the end marker are damage, but for those that the decoder has read ahead
// into its bit buffer with the last code, which it takes in unseen: these change no pixel. So of
// any count up to seven a file is either refused as libjpeg refuses it or read as the sound one,
// and of more it is always refused.
TEST(Picture, StrayBytesBeforeTheEndMarkerAreDamageBeyondTheDecodersReadAhead) {
  const Bytes sound = EncodeTexture();
  const std::optional<Picture> meant = DecodeJpeg(sound);
  ASSERT_TRUE(meant);
  for (size_t count = 1; count <= 12; ++count) {
    Bytes strayed = sound;
    strayed.insert(strayed.end() - 2, count, uint8_t{0x5A});
    std::string error;
    const std::optional<Picture> picture = DecodeJpeg(strayed, &error);
    if (picture) {
      EXPECT_LE(count, 7u);
      ASSERT_EQ(picture->bytes.size(), meant->bytes.size());
      EXPECT_TRUE(
          std::equal(picture->luma(), picture->luma() + picture->bytes.size(), meant->luma()))
          << count << " stray bytes";
    } else {
      EXPECT_EQ(error, LibjpegVerdict(strayed).message) << count << " stray bytes";
    }
  }
}

// Arithmetic-coded data may legally end before its last bytes, which the decoder then takes as
// zeros, so without the end marker nothing shows that the rest of the last scan came.
TEST(Picture, ArithmeticCodedFileWithoutItsEndMarkerIsCutShort) {
  for (const bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "sequential");
    const Bytes file = EncodeQuadrants(
        {"arithmetic-coded", JCS_YCbCr, true, progressive, {}, /*arithmetic=*/true});
    ASSERT_TRUE(DecodeJpeg(file));
    for (const size_t missing : {2, 20}) {
      std::string error;
      EXPECT_FALSE(DecodeJpeg({file.data(), file.size() - missing}, &error)) << missing;
      EXPECT_EQ(error, "it is cut short") << missing;
    }
  }
}

// The DC coefficients in one scan, then AC coefficients one to a scan, `count` scans in all.
std::vector<jpeg_scan_info> ScanScript(int count) {
  std::vector<jpeg_scan_info> scans = {{3, {0, 1, 2}, 0, 0, 0, 0}};
  for (int k = 1; int(scans.size()) < count; ++k) {
    for (int c = 0; c < 3 && int(scans.size()) < count; ++c) scans.push_back({1, {c}, k, k, 0, 0});
  }
  return scans;
}

TEST(Picture, FileOfMoreScansThanEncodersWriteIsRefused) {
  std::string error;
  EXPECT_TRUE(
      DecodeJpeg(EncodeQuadrants({"100 scans", JCS_YCbCr, true, false, ScanScript(100)}), &error))
      << error;
  EXPECT_FALSE(
      DecodeJpeg(EncodeQuadrants({"101 scans", JCS_YCbCr, true, false, ScanScript(101)}), &error));
  EXPECT_EQ(error, "it has more than 100 scans, where cameras and encoders write about 10");
}

}  // namespace
}  // namespace vxcam
