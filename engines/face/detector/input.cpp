/*
 * Checks the caller's image record and converts a region of it to luma and interleaved Cb Cr.
 * ReadImageRecord comes first: it copies the record, and its checks on size, format, stride and
 * planes are what the later steps rely on. FdConvert then sends RGB orders to ConvertRgb and the
 * rest to ConvertYcc. Both find their source through LocatePlanes, and ConvertYcc also follows the
 * pair layouts in the format table, so a new YCbCr arrangement is mostly a matter of a table row.
 */
#include "engines/face/detector/input.h"

#include <cstdlib>

#include "engines/face/detector/sized_record.h"

namespace vxcam::face {
namespace {

// How the planes are found.
enum class Storage : uint8_t {
  kOnePlane,
  // Luma, then Cb, then Cr.
  kThreeInOneBuffer,
  kTwoInOneBuffer,
  // `pixels` points to an array of plane pointers. Unlike kTwoSeparate, this cannot fall back on
  // FdImage::planes.
  kTwoInArray,
  kTwoSeparate,  // in the array, or in FdImage::planes
  kThreeSeparate,
};

// Which row of its plane gives the chroma of a 2 x 2 block.
enum class ChromaRow : uint8_t { kNone, kOwn, kUpper, kLower };

// Two samples that repeat along a row every `step` bytes: the luma of a left and a right pixel, or
// Cb and Cr.
struct PairLayout {
  uint8_t first;
  uint8_t second;
  uint8_t step;
};

// The RGB rows of the table leave the layouts zero, because ConvertRgb has its byte order as
// template arguments.
struct FdFormatInfo {
  uint8_t bytes_per_pixel;  // of the first plane
  Storage storage;
  PairLayout luma;
  PairLayout chroma;
  ChromaRow chroma_row;
};

using enum Storage;
using enum ChromaRow;
constexpr PairLayout kAdjacent = {0, 1, 2};
constexpr PairLayout kSwapped = {1, 0, 2};
// Cb and Cr come from different planes here, so both offsets are 0.
constexpr PairLayout kPlanar = {0, 0, 1};

// By format code, from 1.
constexpr FdFormatInfo FdFormatTable[] = {
    {1, kOnePlane, kAdjacent, {}, kNone},              // gray
    {2, kOnePlane, {0, 2, 4}, {1, 3, 4}, kLower},      // Y0 Cb Y1 Cr
    {3, kOnePlane},                                    // B G R
    {2, kOnePlane, {1, 3, 4}, {0, 2, 4}, kUpper},      // Cb Y0 Cr Y1
    {4, kOnePlane},                                    // B G R x
    {3, kOnePlane},                                    // R G B
    {1, kTwoInArray, kAdjacent, kAdjacent, kLower},    // 4:2:2
    {1, kThreeSeparate, kAdjacent, kPlanar, kLower},   // 4:2:2
    {1, kThreeSeparate, kAdjacent, kPlanar, kOwn},     // 4:2:0
    {3, kOnePlane, {0, 3, 6}, {4, 5, 6}, kLower},      // Y Cb Cr
    {1, kThreeInOneBuffer, kAdjacent, kPlanar, kOwn},  // 4:2:0
    {3, kOnePlane, {0, 3, 6}, {4, 5, 6}, kLower},      // Y Cb Cr
    {2, kOnePlane, {2, 0, 4}, {3, 1, 4}, kUpper},      // Y1 Cr Y0 Cb
    {1, kTwoInOneBuffer, kAdjacent, kAdjacent, kOwn},  // NV12
    {1, kTwoSeparate, kAdjacent, kAdjacent, kOwn},     // NV12
    {1, kTwoInOneBuffer, kAdjacent, kSwapped, kOwn},   // NV21
    {1, kTwoSeparate, kAdjacent, kSwapped, kOwn},      // NV21
};

// Codes start at 1, so the format must have passed the range check before this is called.
const FdFormatInfo& InfoOf(const FdImage& image) { return FdFormatTable[image.format - 1]; }

struct Planes {
  FdImagePlane luma, cb, cr;
};

// `pixels` is either the samples themselves or an array of plane pointers; the storage decides
// which reading is used. Where Cb and Cr are interleaved, both get the same plane, and the offsets
// of the layout tell them apart.
Planes LocatePlanes(const FdImage& image) {
  const auto* const bytes = static_cast<const uint8_t*>(image.pixels);
  const auto* const array = static_cast<const uint8_t* const*>(image.pixels);
  const int stride = image.stride;
  const auto after = [&](int64_t offset) { return bytes + ptrdiff_t(offset); };
  switch (InfoOf(image).storage) {
    case kOnePlane:
      return {{stride, bytes}, {stride, bytes}, {stride, bytes}};
    case kThreeInOneBuffer: {
      // Each chroma plane is height / 2 rows of stride / 2, so that Cr starts on a row of its own.
      const int64_t luma = int64_t{stride} * image.height;
      // With a stride of 640 and a height of 480, Cb starts at byte 307200 and, being 320 * 240 =
      // 76800 bytes long, puts Cr at 384000.
      const int64_t cb = int64_t{stride / 2} * (image.height / 2);
      return {{stride, bytes}, {stride / 2, after(luma)}, {stride / 2, after(luma + cb)}};
    }
    case kTwoInOneBuffer: {
      // Rows follow one another at the image's width here, not at its stride.
      const FdImagePlane chroma = {image.width, after(int64_t{image.width} * image.height)};
      return {{image.width, bytes}, chroma, chroma};
    }
    case kTwoInArray:
    case kTwoSeparate:
      if (!array) return {image.planes[0], image.planes[1], image.planes[1]};
      return {{stride, array[0]}, {stride, array[1]}, {stride, array[1]}};
    case kThreeSeparate:
      if (!array) return {image.planes[0], image.planes[1], image.planes[2]};
      return {{stride, array[0]}, {stride / 2, array[1]}, {stride / 2, array[2]}};
  }
  return {};
}

// Separate planes that are given must be sound even where `pixels` is what will be read.
bool HasPlanes(const FdImage& image) {
  const Storage storage = InfoOf(image).storage;
  const auto holds = [&](int plane, int bytes) {
    return image.planes[plane].data && image.planes[plane].stride >= bytes;
  };
  // Planes count as given once the first has data and a stride.
  const bool separate = (storage == kTwoSeparate || storage == kThreeSeparate) &&
                        image.planes[0].data && image.planes[0].stride != 0;
  if (separate) {
    const int half = image.width / 2;
    const bool chroma =
        storage == kTwoSeparate ? holds(1, image.width) : holds(1, half) && holds(2, half);
    if (!holds(0, image.width) || !chroma) return false;
  }
  // Without `pixels`, separate planes are the only source left. With it, the planes found through
  // it must not be null.
  if (!image.pixels) return separate;
  const Planes planes = LocatePlanes(image);
  return planes.luma.data && planes.cb.data && planes.cr.data;
}

// Widening before the product lets a negative stride step backward through memory, with row 0 at
// `data`.
const uint8_t* RowOf(FdImagePlane plane, int y) { return plane.data + ptrdiff_t{y} * plane.stride; }

// `out` must not overlap either source row.
template <int kStep>
void Interleave(const uint8_t* first, const uint8_t* second, uint8_t* __restrict out, int pairs) {
  for (int k = 0; k < pairs; ++k) {
    out[2 * k] = first[k * kStep];
    out[2 * k + 1] = second[k * kStep];
  }
}

// Gathers the pairs of columns x to x + width - 1 from two rows, which may be one.
void GatherPairs(PairLayout layout, const uint8_t* first, const uint8_t* second, int x, int width,
                 uint8_t* out) {
  // Whole pairs are skipped, so `x` must be even. For the luma of Cb Y0 Cr Y1, x = 6 starts at
  // bytes 3 * 4 + 1 = 13 and 15.
  first += x / 2 * layout.step + layout.first;
  second += x / 2 * layout.step + layout.second;
  // The source already has the order of the output, as in NV12, so the row is copied whole.
  if (layout.step == 2 && second == first + 1) {
    std::copy_n(first, width, out);
    return;
  }
  switch (layout.step) {
    case 1:
      return Interleave<1>(first, second, out, width / 2);
    case 2:
      return Interleave<2>(first, second, out, width / 2);
    case 4:
      return Interleave<4>(first, second, out, width / 2);
    default:
      return Interleave<6>(first, second, out, width / 2);
  }
}

void ConvertYcc(const FdImage& image, FbPoint from, Plane luma, Plane chroma) {
  const FdFormatInfo& info = InfoOf(image);
  const Planes planes = LocatePlanes(image);
  for (int y = 0; y < luma.height; ++y) {
    const uint8_t* row = RowOf(planes.luma, from.y + y);
    GatherPairs(info.luma, row, row, from.x, luma.width, luma.Row(y));
  }
  // 128 is neutral chroma, so a gray picture shows no color.
  if (info.chroma_row == kNone) return FillPlane(chroma, 128);
  for (int y = 0; y < chroma.height; ++y) {
    const int upper = from.y + 2 * y;
    // For upper = 10, a plane with chroma rows of its own gives row 5; full-height chroma gives
    // row 10 or, for kLower, 11.
    const int row = info.chroma_row == kOwn ? upper / 2 : upper + (info.chroma_row == kLower);
    GatherPairs(info.chroma, RowOf(planes.cb, row), RowOf(planes.cr, row), from.x, chroma.width,
                chroma.Row(y));
  }
}

// Full-range BT.601 in Q16. The lower right pixel of each block gives its chroma.
template <int kRed, int kBlue, int kBytes>
void ConvertRgb(const FdImage& image, FbPoint from, Plane luma, Plane chroma) {
  // Rounds with 32767 instead of 32768 because pure blue or red would otherwise reach 256 and wrap
  // to 0. With it, 32768 * 255 plus the bias is 16777215, which shifts down to 255.
  constexpr int kChromaBias = (128 << 16) + 32767;
  const FdImagePlane plane = LocatePlanes(image).luma;
  for (int y = 0; y < luma.height; ++y) {
    const uint8_t* const row = RowOf(plane, from.y + y) + from.x * kBytes;
    uint8_t* __restrict out = luma.Row(y);
    for (int x = 0; x < luma.width; ++x) {
      const uint8_t* p = row + x * kBytes;
      // The weights add up to 65536, so white stays 255. Green is byte 1 in each of the supported
      // orders.
      out[x] = uint8_t((19595 * p[kRed] + 38470 * p[1] + 7471 * p[kBlue] + 32768) >> 16);
    }
    // The region starts on an even row, so odd rows are the lower ones of their blocks, and only
    // they yield chroma.
    if (y % 2 == 0) continue;
    uint8_t* __restrict pairs = chroma.Row(y / 2);
    for (int x = 0; x < luma.width; x += 2) {
      const uint8_t* p = row + (x + 1) * kBytes;
      pairs[x] = uint8_t((-11059 * p[kRed] - 21709 * p[1] + 32768 * p[kBlue] + kChromaBias) >> 16);
      pairs[x + 1] =
          uint8_t((32768 * p[kRed] - 27439 * p[1] - 5329 * p[kBlue] + kChromaBias) >> 16);
    }
  }
}

}  // namespace

WorkImage WorkImage::Allocate(FbHeap* heap, int width, int height) {
  WorkImage image;
  // One plane holds both parts: 480 rows of luma need 240 more for chroma, 720 in all.
  // WorkImage::height() reverses this, so the row count must stay a multiple of 3.
  image.rows_ = OwnedPlane::Filled(heap, width & ~1, height / 2 * 3, 0);
  return image;
}

std::optional<FdImage> ReadImageRecord(const FdImage* record) {
  // A record too short to reach `pixels` is refused; the fields after it are optional.
  if (!record || !Covers(record, &FdImage::pixels)) return {};
  FdImage image = {sizeof(FdImage), record->width,  record->height,
                   record->stride,  record->format, record->pixels};
  ReadIfCovered(record, &FdImage::angleHint, image.angleHint);
  ReadIfCovered(record, &FdImage::companion, image.companion);
  for (size_t i = 0; i < std::size(image.planes); ++i) {
    // Planes are taken one by one, so a record that ends after the second still supplies two.
    if (record->size < offsetof(FdImage, planes) + (i + 1) * sizeof(FdImagePlane)) break;
    image.planes[i] = record->planes[i];
  }
  if (!FbRectInside({0, 0, image.width, image.height}, kMaxImageSide, kMaxImageSide)) return {};
  // Must precede InfoOf, which indexes the table with this code.
  if (image.format < 1 || image.format > std::size(FdFormatTable)) return {};
  const int64_t row_bytes = int64_t{image.width} * InfoOf(image).bytes_per_pixel;
  // A negative stride is accepted by its magnitude: a B G R picture 640 wide needs at least 1920
  // either way. Widening first keeps the magnitude of the lowest int representable.
  if (std::abs(int64_t{image.stride}) < row_bytes || !HasPlanes(image)) return {};
  return image;
}

void FdConvert(const FdImage& image, FbRect region, const WorkImage& work, Placement placement) {
  FbRect to = FbRectAlignEven(region, kFbFormatNv12);
  if (IsEmpty(to)) return;
  // Saved before the next line may move the target to the origin; the source position must not
  // move with it.
  const FbPoint from = {to.x, to.y};
  if (placement == Placement::kAtOrigin) to.x = to.y = 0;
  const Plane luma = work.luma().Crop(to);
  // Rows halve but columns do not, since two pixels share a pair of two bytes. A target of {100,
  // 50, 32, 20} has its chroma at {100, 25, 32, 10}.
  const Plane chroma = work.chroma().Crop({to.x, to.y / 2, to.width, to.height / 2});
  switch (image.format) {
    case kFdFormatBgr:
      return ConvertRgb<2, 0, 3>(image, from, luma, chroma);
    case kFdFormatBgrx:
      return ConvertRgb<2, 0, 4>(image, from, luma, chroma);
    case kFdFormatRgb:
      return ConvertRgb<0, 2, 3>(image, from, luma, chroma);
    default:
      return ConvertYcc(image, from, luma, chroma);
  }
}

}  // namespace vxcam::face
