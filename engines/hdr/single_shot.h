// Single-shot mode: one set of one or two frames becomes one picture.
#pragma once

#include "engines/hdr/frame.h"
#include "engines/hdr/overlay.h"

namespace vxcam::hdr {

class SingleShot {
 public:
  [[nodiscard]] FbStatus Open(FbHeap* heap, GT_FMT format, int width, int height);

  // A third frame, or one after Process, starts a new set.
  void Register(const FbImage& image);
  bool empty() const { return registered_ == 0; }

  // Once the set is merged, a further call only repeats the overlay.
  [[nodiscard]] FbStatus Process(HdrStageContext& context, OverlayStyle style, bool outline_faces,
                                 const FbImage** result);

 private:
  FbStatus Merge(HdrStageContext& context);

  FbImage shape_ = {};  // the caller's format and size
  std::array<Frame, 2> frames_;
  int registered_ = 0;
  int merged_ = -1;  // the frame that holds the merged picture; the other takes the overlay
  FaceList faces_;
  Frame converted_;
};

}  // namespace vxcam::hdr
