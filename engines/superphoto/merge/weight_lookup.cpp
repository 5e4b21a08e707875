// Scales the reference's position to a row of the weight images and a plan of their columns.
#include "engines/superphoto/merge/weight_lookup.h"

#include "engines/common/numeric.h"

namespace vxcam::superphoto::inline merge {

WeightLookup::WeightLookup(WeightImages images, int frame_width, int frame_height,
                           WeightPlacement placement)
    : images_(images),
      placement_(placement),
      frame_width_(frame_width / placement.channels),
      frame_height_(frame_height) {
  if (images.empty()) return;
  // For a frame 640 wide and an image 80 wide, kExact scales by 0.125 and position 639 falls in
  // column 79. The others scale by 79 / 640, which puts it in column 78.
  const auto columns = float(images[0].width - (placement.snap == WeightPlacement::kExact ? 0 : 1));
  const auto width = float(frame_width_);
  scale_ = placement.channels == 1 ? columns / width : columns * (1 / width);
}

int WeightLookup::IndexOf(float position, int frame_size, int image_size) const {
  if (placement_.snap != WeightPlacement::kExact) {
    // A double sum keeps 0.49999997 + 0.5 below 1. In single precision it would round up to 1 and
    // choose the next pixel.
    const double half = placement_.snap == WeightPlacement::kRounded ? 0.5 : 0;
    position = float(std::clamp(SaturateCast(position + half), 0, frame_size - 1));
  }
  return std::clamp(SaturateCast(scale_ * position), 0, image_size - 1);
}

void WeightLookup::Seek(const Line& reference, int output_row, const BlockStrip& strip) {
  if (images_.empty()) return;
  const WeightPlacement::Follow follow = placement_.follow;
  const float y =
      follow == WeightPlacement::kReferenceColumn ? float(output_row) : reference.y.value;
  row_ = IndexOf(y, frame_height_, images_[0].height);

  const RunningSum x = {reference.x.value,
                        follow == WeightPlacement::kLineStart ? 0 : reference.x.step};
  // All strips of an area share one line start, so x alone cannot tell them apart and the strip is
  // compared as well.
  if (!columns_ || x != planned_x_ || strip.x != planned_strip_) PlanColumns(x, strip);
}

void WeightLookup::PlanColumns(RunningSum x, const BlockStrip& strip) {
  // Kept before Skip advances x, or the comparison in Seek would fail on every row of the later
  // strips.
  planned_x_ = x;
  planned_strip_ = strip.x;
  int columns[kStripWidth];
  x.Skip(strip.blocks_before);
  for (int i = 0; i < strip.width(); i += strip.block_width, x.value = x.Next())
    std::fill_n(columns + i, strip.block_width, IndexOf(x.value, frame_width_, images_[0].width));
  columns_.emplace(std::span(columns, strip.width()), images_[0].width);
}

const uint8_t* WeightLookup::BytesOf(int frame) {
  // With five frames and four images, the reference, at index 4, gets null. For other frames Seek
  // must have run first, as it makes the plan used below.
  if (frame >= int(images_.size())) return nullptr;
  columns_->Pick(images_[frame].Row(row_), bytes_);
  return bytes_;
}

}  // namespace vxcam::superphoto::inline merge
