// Tells the log, once in a job, that an upscaling merge has left a frame.
#pragma once

#include <atomic>

#include "engines/superphoto/merge/row_loop.h"

namespace vxcam::superphoto::inline merge {

class RangeReport {
 public:
  // Any of the job's threads may call, before the row is sampled.
  void Check(const WarpMergeJob& job, const Area& area, const FrameRow<uint8_t>& from);

 private:
  std::atomic<bool> made_ = false;
};

// Saves the frames as /data/input_<call>_<frame>_<width>x<height>.dat.
void dumppaaFramet(std::span<const ConstPlane> frames);

}  // namespace vxcam::superphoto::inline merge
