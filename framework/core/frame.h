// Addressing, laying out and copying the frames behind camera_image_t.
#pragma once

#include <optional>

#include "framework/core/allocation.h"
#include "vxcam/camera_image.h"

namespace vxcam {

inline uint8_t* RowOf(const camera_plane_t& plane, uint32_t row = 0) {
  return plane.base + plane.offset + size_t{row} * plane.stride;
}

// Where a plane's first row lies, in integers: for a frame not known to fit, base + offset may
// point anywhere.
inline uint64_t FirstRowAddress(const camera_plane_t& plane) {
  return uint64_t{uintptr_t(plane.base)} + plane.offset;
}

// The bytes of a plane's scanlines from its first row, stride × scanlines, as FrameMisfit checks
// them: what a library told a plane's size is given, in place of the host's `size` field, which
// nothing checks. In 64 bits, for a frame not known to fit; a plane of one that fits has fewer than
// 2^32, within total_size.
constexpr uint64_t ScanlineBytes(const camera_plane_t& plane) {
  return uint64_t{plane.stride} * plane.scanlines;
}

// Why `frame` does not fit the buffer that it describes, or null when it fits. Each plane needs a
// base, rows no wider than its stride, a height within its scanlines, and offset + stride ×
// scanlines within total_size; the chroma's rows of pairs cover the luma's picture and lie on none
// of its bytes, though they may lie in the padding of its rows. Every door
// that takes a host's frame asks this before anything reads or writes the frame.
const char* FrameMisfit(const camera_image_t& frame);
inline bool FrameFits(const camera_image_t& frame) { return !FrameMisfit(frame); }

// The rows of pairs of a 4:2:0 frame whose luma has `height` rows: an odd last row has none of its
// own.
constexpr uint32_t ChromaRows(uint32_t height) { return height / 2; }
constexpr uint32_t ChromaRows(const camera_plane_t& luma) { return ChromaRows(luma.height); }

// The bytes of a row of pairs that cover a picture `width` wide: an odd last column has no pair of
// its own.
constexpr uint32_t PairWidth(uint32_t width) { return width & ~1u; }

// The neutral chroma sample, for a pair that no picture gives.
inline constexpr uint8_t kNeutralChroma = 128;

// Completes the chroma of an output whose writer filled its first `rows` rows of pairs only up to
// the byte `from`: in each of those rows, each byte from there up to the chroma's width repeats the
// pair before it, as for a writer that writes only the pairs of an odd width, or half of the last;
// each row past them up to the chroma's height, as one that a host declares for the odd row of an
// odd height, repeats the row before it. A byte with no pair before it, in a picture one pixel
// wide, and a row with none before it, of one a row high, get the neutral sample.
void CompleteChroma(const camera_image_t& frame, uint32_t from, uint32_t rows);

// The same, for a writer of the picture's rows of pairs.
inline void CompleteChroma(const camera_image_t& frame, uint32_t from) {
  CompleteChroma(frame, from, ChromaRows(frame.planes[0]));
}

// A frame laid out as one block from its luma's first row: `luma_rows` rows at `stride`, then
// `chroma_rows` rows of chroma directly behind them at that stride.
struct FrameBlock {
  // One and a half times `rows`: behind them, the rows of pairs of a picture of that height. What a
  // reader told only a stride and a number of rows takes a frame's block to be.
  static constexpr FrameBlock OfRows(uint32_t stride, uint32_t rows) {
    return {stride, rows, ChromaRows(rows)};
  }

  // What a reader given only the luma's first row, stride and scanlines reads from there: the
  // luma's scanlines, then the picture's rows of pairs.
  static constexpr FrameBlock ReadFrom(const camera_plane_t& luma) {
    return {luma.stride, luma.scanlines, ChromaRows(luma)};
  }

  // The block that `frame` holds: both planes' scanlines, when the chroma's first row lies directly
  // behind the luma's scanlines at the luma's stride; else the empty block.
  static FrameBlock HeldBy(const camera_image_t& frame);

  // From the block's first byte to its chroma's first row.
  constexpr uint64_t luma_bytes() const { return uint64_t{stride} * luma_rows; }
  constexpr uint64_t bytes() const { return luma_bytes() + uint64_t{stride} * chroma_rows; }

  // Whether a reader of `other` from this block's first byte stays within it.
  constexpr bool Holds(const FrameBlock& other) const { return bytes() >= other.bytes(); }

  uint32_t stride = 0;
  uint32_t luma_rows = 0;
  uint32_t chroma_rows = 0;
};

// What a reader needs of a frame's layout beyond fitting its buffer. Each door names the need of
// the code or library behind it, and either lays a frame out into it or refuses one that misses it.
enum class FrameLayout : uint8_t {
  // Each plane at its base + offset, at its own stride: what our own code reads.
  kPlanes,
  // The same, each row of pairs with room for as many bytes as a row of luma: for a library that
  // reads or writes every row of pairs as wide as the luma's, of an odd width half a pair past the
  // pairs, which a chroma that holds the pairs alone at a stride of just those bytes lacks.
  kLumaWideChroma,
  // The same, each row of pairs declared as wide as a row of luma: for a library that writes every
  // row of pairs as wide as the luma's, so that it writes only bytes of the frame's planes. Of an
  // odd width, rows of pairs that hold the pairs alone leave its last byte outside them, in
  // padding, or where the rows of pairs lie in the luma's padding, on the luma's picture.
  kLumaWidePairs,
  // The same, with each plane's rows within the buffer: its first row at OffsetInBuffer from
  // `buffer` and stride × scanlines from there within total_size. For a library given only the
  // buffer, which finds each plane from there by the offset and stride that it is told.
  kAtBuffer,
  // Each plane at its own stride, the chroma's first row directly behind the luma's scanlines: for
  // a library told each plane's row and stride that writes its result as one block from the luma's
  // first row, within the ChromaBehindBytes there that are the frame's own.
  kChromaBehind,
  // One block from the luma's first row: the chroma's first row directly behind the luma's
  // scanlines, at the luma's stride. A library given that row, the stride and the scanlines reads
  // FrameBlock::ReadFrom the luma, which such a frame holds.
  kOneBlock,
  // That block at offset 0, as the service lays out its own frames: for a library given the
  // luma's base.
  kPacked,
};

// Why `frame` does not meet `need`, or null when it does. A frame that does not fit its buffer
// meets none, and gets FrameMisfit's reason.
const char* LayoutMisfit(const camera_image_t& frame, FrameLayout need);

// Where a plane's first row lies from the frame's buffer: what a library given only the buffer is
// told for the plane's offset. Meaningful for a frame that meets kAtBuffer.
inline uint32_t OffsetInBuffer(const camera_image_t& frame, const camera_plane_t& plane) {
  return uint32_t(FirstRowAddress(plane) - uintptr_t(frame.buffer));
}

// The bytes from the luma's first row to the end of the chroma's scanlines when the chroma's first
// row lies directly behind the luma's scanlines, at whatever stride, 0 of an empty block; nothing
// when it lies elsewhere.
std::optional<uint64_t> ChromaBehindBytes(const camera_image_t& frame);

// Whether two planes have the same geometry: the same stride and scanlines.
constexpr bool SameGeometry(const camera_plane_t& a, const camera_plane_t& b) {
  return a.stride == b.stride && a.scanlines == b.scanlines;
}

// Whether two frames show pictures of the same size.
constexpr bool SamePicture(const camera_image_t& a, const camera_image_t& b) {
  return a.planes[0].width == b.planes[0].width && a.planes[0].height == b.planes[0].height;
}

// Whether two descriptors show the same pixels: each plane's first row, stride and picture alike.
bool SamePixels(const camera_image_t& a, const camera_image_t& b);

// The packed layout of `frame` times `scale`, with its sizes worked out and no memory yet: one
// block whose chroma has the luma's stride, its own scanlines and picture, its rows of pairs no
// wider than the luma's, and at least the rows of pairs that the scaled luma needs. At scale 1 a
// frame of one block keeps its geometry. Nothing when a figure would not fit 32 bits.
std::optional<camera_image_t> PackedLayout(const camera_image_t& frame, uint32_t scale = 1);

// Puts a packed layout on `buffer`, which holds its total size: chroma directly after luma.
void PlaceFrame(camera_image_t& layout, void* buffer);

// Copies both planes with their padding, the rows that both have, as much of each row as both
// strides hold. The frames show pictures of the same size.
void CopyFrame(const camera_image_t& source, const camera_image_t& destination);

// The picture of `source` into that of `destination`, which shows one of the same size, and no
// other byte of it: every row of luma, and the rows of pairs as far as both declare them, each as
// wide as both, completed by CompleteChroma where the destination declares more.
void CopyPicture(const camera_image_t& source, const camera_image_t& destination);

// A copy of a frame in a packed layout, on a block of its own.
struct FrameCopy {
  camera_image_t frame = {};
  MallocPtr<uint8_t[]> pixels;  // null when memory ran short
};

// `layout` (a PackedLayout) placed on a zeroed block of `bytes`, at least its total size, its
// `extra` the source's, as every copy carries it. Zeroed, so that what a source of fewer rows or
// a narrower chroma stride leaves is the same from run to run; a large block comes zeroed from the
// system at no cost. The pixels are for CopyFrame to copy, here or on another thread.
FrameCopy PlaceCopy(const camera_image_t& source, const camera_image_t& layout, uint64_t bytes);

// The same block of the layout's size, with the source's pixels copied in.
FrameCopy CopyInto(const camera_image_t& source, const camera_image_t& layout);

// A host's frame as a reader of one layout takes it: the frame itself where it meets the need, else
// a packed copy of it, made here, which meets every need but that of another frame's geometry.
class FrameForReader {
 public:
  FrameForReader(const camera_image_t& frame, FrameLayout need);
  FrameForReader(const FrameForReader&) = delete;

  // Null where the copy that the frame needs found no memory.
  const camera_image_t* get() const { return copied() ? &copy_.frame : frame_; }
  bool copied() const { return copy_.pixels != nullptr; }

  // Lays what a writer left in the copy's pictures, where there is one, into `to`'s: the frame's
  // own, or another description of its pixels. Nothing else of `to` changes, its padding included.
  void Deliver(const camera_image_t& to) const;

 private:
  const camera_image_t* frame_ = nullptr;  // null where it needs a copy
  FrameCopy copy_;
};

}  // namespace vxcam
