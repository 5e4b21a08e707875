// Two image records from a C caller, checked and turned into the views that a filter takes.
#pragma once

#include "engines/superphoto/runtime/gray_image.h"
#include "engines/superphoto/runtime/records.h"
#include "vxcam/superphoto_image.h"

namespace vxcam::superphoto {

template <typename T>
class PlanePair {
 public:
  // False unless they are two different images of one size.
  template <typename Record>
  PlanePair(const Record* first, const Record* second, int channels = 1) : channels_(channels) {
    if (!HasData(first) || !HasData(second) || first->data == second->data) return;
    if (first->width != second->width || first->height != second->height) return;
    if (first->width > INT32_MAX / channels) return;
    first_ = {reinterpret_cast<T*>(first->data), first->width * channels, first->height};
    second_ = {reinterpret_cast<T*>(second->data), first_.width, first_.height};
  }

  explicit operator bool() const { return bool(first_); }

  // In pixels, cut to the images. False when nothing is left.
  PlanePair Crop(_VDRect rect) const {
    const FbRect pixels = AreaInside(rect, {0, 0, first_.width / channels_, first_.height});
    const FbRect area{pixels.x * channels_, pixels.y, pixels.width * channels_, pixels.height};
    return IsEmpty(area) ? PlanePair()
                         : PlanePair(first_.Crop(area), second_.Crop(area), channels_);
  }
  PlanePair Rows(int first, int last) const { return Crop({0, first, INT32_MAX, last}); }
  PlanePair Columns(int first, int last) const { return Crop({first, 0, last, INT32_MAX}); }

  // filter(first, second, arguments...); a pair that is false gives nothing, or false.
  template <typename Filter, typename... Arguments>
  auto Run(Filter filter, Arguments... arguments) const {
    using Result = decltype(filter(first_, second_, arguments...));
    return *this ? filter(first_, second_, arguments...) : Result();
  }

 private:
  PlanePair() = default;
  PlanePair(PlaneView<T> first, PlaneView<T> second, int channels)
      : first_(first), second_(second), channels_(channels) {}

  PlaneView<T> first_;
  PlaneView<T> second_;
  int channels_ = 1;
};

}  // namespace vxcam::superphoto
