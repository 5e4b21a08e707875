// The detector's parameters, checked and with their defaults filled in.
#pragma once

#include "engines/face/detector/variant.h"

namespace vxcam::face {

struct Settings {
  bool Has(uint32_t flag) const { return (flags & flag) != 0; }
  bool video() const { return Has(kFdFlagVideo); }

  // Whether a face of this width gets eyes and a confidence.
  bool ChecksWidth(uint32_t width) const {
    return width >= check_min_width && (check_max_width == 0 || width <= check_max_width);
  }

  // In hundredths of a frame: how long a video detector takes over the integral images.
  int scan_effort() const { return max_interval > 1 ? 100 : 1; }

  uint32_t flags = 0;
  uint32_t min_face_size = 0;  // 0: no limit
  uint32_t max_face_size = 0;
  uint32_t region_width_percent = 100;
  uint32_t region_height_percent = 100;
  uint32_t max_faces_kept = 0;
  uint32_t max_interval = 1;  // frames between full scans; 1 in still mode
  uint32_t min_interval = 1;
  uint32_t smoothing = 0;
  int miss_budget = 0;  // -100 ... 128
  uint32_t max_detections = INT32_MAX;
  int effort_bias = 0;
  uint32_t check_min_width = 0;
  uint32_t check_max_width = 0;
  int miss_limit = 7;
  int hold_frames = 0;
};

// The working copies of the settings that the scene and the video logic adjust.
struct Tuning {
  static Tuning From(const Settings& settings);

  int region_width_percent;
  int region_height_percent;
  int scan_interval;
  int scan_effort;
  int smoothing;
  int miss_budget;

  // Options of the scan, for one frame.
  bool dense_neighbourhoods = false;  // a hit is scored with eight neighbours instead of four
  bool scan_over_faces = false;       // windows on faces already found are not skipped

  // Options of the video tracker, which no parameter turns on.
  bool exhaustive_scan = false;    // every pose in every frame
  bool report_detections = false;  // a detected face is reported without being stabilised
};

inline bool HasValidSize(const FdParams& params) { return params.size >= 1 && params.size <= 8191; }

// Updates `settings` from the fields that `params` covers, or leaves them alone on an error. Once
// `started`, a flags word that would change the mode or the scan passes is ignored.
FbStatus ApplyParams(const FdParams& params, const Variant& variant, bool started,
                     Settings& settings);

}  // namespace vxcam::face
