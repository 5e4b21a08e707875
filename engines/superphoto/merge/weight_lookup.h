// Finds the weight bytes of a strip. All images are read at one place, which follows the reference.
#pragma once

#include <optional>

#include "engines/superphoto/merge/cells.h"
#include "engines/superphoto/sampling/column_gather.h"
#include "engines/superphoto/sampling/row_stepper.h"

namespace vxcam::superphoto::inline merge {

struct WeightPlacement {
  // What becomes of the reference's position before it is scaled. kExact spreads the frame's width
  // over all of the image's; the others choose a pixel, and spread it over one column less.
  enum Snap { kExact, kTruncated, kRounded };
  enum Follow {
    kReference,        // its row at the start of the line, and its column all along
    kReferenceColumn,  // its column, but the output's row
    kLineStart,        // one place for the whole line
  };

  Snap snap = kExact;
  Follow follow = kReference;
  int channels = 1;  // samples in a pixel of the frames
};

class WeightLookup {
 public:
  WeightLookup(WeightImages images, int frame_width, int frame_height, WeightPlacement placement);

  void Seek(const Line& reference, int output_row, const BlockStrip& strip);

  // A byte for each column of the strip, valid until the next call. Null without an image.
  const uint8_t* BytesOf(int frame);

 private:
  int IndexOf(float position, int frame_size, int image_size) const;
  void PlanColumns(RunningSum x, const BlockStrip& strip);

  WeightImages images_;
  WeightPlacement placement_;
  int frame_width_;
  int frame_height_;
  float scale_ = 0;
  int row_ = 0;

  // The engine only scales and shifts the reference, so one plan serves all rows of a strip.
  std::optional<ColumnGather> columns_;
  RunningSum planned_x_;
  int planned_strip_ = 0;

  alignas(16) uint8_t bytes_[kStripWidth];
};

}  // namespace vxcam::superphoto::inline merge
