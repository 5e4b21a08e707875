// The blocks in which the SuperPhoto engine reads frames and writes its picture.
#pragma once

#include "framework/core/frame.h"

namespace vxcam {

// The engine knows no planes. It reads every frame with the geometry of frame 0, as one block from
// the luma's first row: stride x scanlines luma, then height / 2 rows of chroma directly behind it
// at that stride. A frame so laid out is read, and rearranged, in place; any other of frame 0's
// picture size is read from a copy in that layout, made here, which lasts as long as this does.
class EngineFrames {
 public:
  // Why `frame` can be taken neither way in a burst whose frame 0 is `first`, or null. Both fit.
  static const char* Misfit(const camera_image_t& frame, const camera_image_t& first);

  // Takes `count` frames, of which the first is there and each other is missing or takes no
  // Misfit. False when memory runs short.
  bool Take(camera_image_t* const* frames, uint32_t count);

  // Frame `i` as the engine reads it: the host's or its copy. Null where the host's is missing.
  const camera_image_t* operator[](uint32_t i) const;

 private:
  camera_image_t* const* frames_ = nullptr;
  // Only once a frame needs one; a copy's pixels are null while the host's frame is read in place.
  std::unique_ptr<FrameCopy[]> copies_;
};

// What the engine is told of the frames and the output: the pictures' sizes, and the rest of each
// row and of the scanlines as padding, which it steps over. It makes the output's sizes even. An
// output of the frames' own size takes a picture of that size: where that is odd, the engine steps
// over the last column or row as well, and EngineOutput repeats the one before it.
struct EngineShape {
  static EngineShape Of(const camera_plane_t& frame, const camera_plane_t& out);

  int width, height, extra_rows, extra_bytes_per_row;
  int out_width, out_height;
};

// The engine writes its picture as one block without padding: width x height luma, then height / 2
// rows of pairs at the same stride. An output of just that block gets it from its luma's first row.
// Any other output of that picture, or one column or row larger, laid out in any way that fits,
// gets the picture through a block of its own, which is then laid into the output's planes with
// its last column and row repeated; the output's padding is left as it was. Either way a row of
// pairs that the output declares past the picture's, as for an odd height's last row, is the last
// row of pairs again.
class EngineOutput {
 public:
  // For an engine whose picture is `width` x `height`. Empty when `out` can take it neither
  // directly nor laid in, or when the block cannot be had.
  EngineOutput(const camera_image_t& out, int width, int height);

  explicit operator bool() const { return buffer_ != nullptr; }

  // For VDSuperPhoto_AddOutputBuffer.
  void* buffer() const { return buffer_; }

  // Once the engine has written its picture, lays it into the output if it went to a block.
  void Deliver() const;

 private:
  const camera_image_t& out_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  MallocPtr<uint8_t[]> staged_;
  void* buffer_ = nullptr;
};

}  // namespace vxcam
