// Continuous mode: a stream of alternating exposures becomes a steady stream of pictures.
#pragma once

#include "engines/hdr/frame.h"
#include "engines/hdr/overlay.h"

namespace vxcam::hdr {

class Continuous {
 public:
  [[nodiscard]] FbStatus Open(FbHeap* heap, GT_FMT format, int width, int height);

  void Register(const FbImage& image) { HdrImageCopyIn(image, frames_[registered_++ % 2].view); }
  bool empty() const { return registered_ == 0; }

  // Merges when a pair is complete; in between it shows the latest picture again.
  [[nodiscard]] FbStatus Process(HdrStageContext& context, OverlayStyle style,
                                 const FbImage** result);

 private:
  FbStatus Render(HdrStageContext& context, const FbImage& source, OverlayStyle style);
  FbStatus MergePair(HdrStageContext& context, OverlayStyle style);
  FbStatus BlendWithPrevious(FbHeap* heap);

  // The shown part of an output: the same size whatever the alignment cropped, if it fits.
  FbRect HdrMarginView(const FbImage& output) const;

  std::array<Frame, 2> frames_;
  uint64_t registered_ = 0;
  FbPoint margin_ = {};  // the most that frames are moved by
  Frame latest_;
  Frame previous_;
  uint64_t rendered_ = 0;
  FbImage shown_ = {};
};

}  // namespace vxcam::hdr
