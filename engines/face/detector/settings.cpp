/*
 * Turns the caller's sized record into checked Settings, and those into the working copies in
 * Tuning. ApplyParams edits a copy and stores it only at the end, so each early return leaves the
 * old settings whole. The flags are settled first, because the variant check and the interval
 * defaults depend on the mode they select. Zeros become defaults only after the range checks.
 */
#include "engines/face/detector/settings.h"

#include "engines/face/detector/geometry.h"
#include "engines/face/detector/sized_record.h"

namespace vxcam::face {
namespace {

constexpr uint32_t kFixedFlags =
    kFdFlagVideo | kFdFlagAngleHint | kFdFlagNoHalfProfiles | kFdFlagNoProfiles;
constexpr uint32_t kReservedFlags = 0x1000 | 0x4000;

constexpr uint32_t kDefaultInterval = 5;
constexpr uint32_t kLongestInterval = 10;
constexpr int kLongestWait = 30;         // frames
constexpr int kBudgetPerPercent = 1311;  // Q10: a tolerance of 100 is a budget of 128

// Has() is true if even one of the given flags is set, so a variant without scores refuses either
// of the two. One with scores takes the eye scores in video only.
bool SupportsFlags(const Variant& variant, const Settings& settings) {
  if (settings.Has(kReservedFlags)) return false;
  if (!variant.scores_faces) return !settings.Has(kFdFlagConfidence | kFdFlagEyeScores);
  return !settings.Has(kFdFlagEyeScores) || settings.video();
}

bool IsSignedPercent(int value) { return value >= -100 && value <= 100; }

// A field that the record does not reach keeps the value of an earlier call. Nothing is checked
// here; the caller tests the percentages afterwards.
void ReadPlainFields(const FdParams* params, Settings& settings) {
  ReadIfCovered(params, &FdParams::minFaceSize, settings.min_face_size);
  ReadIfCovered(params, &FdParams::maxFaceSize, settings.max_face_size);
  ReadIfCovered(params, &FdParams::regionWidthPercent, settings.region_width_percent);
  ReadIfCovered(params, &FdParams::regionHeightPercent, settings.region_height_percent);
  ReadIfCovered(params, &FdParams::maxFacesKept, settings.max_faces_kept);
  ReadIfCovered(params, &FdParams::scanInterval, settings.max_interval);
  ReadIfCovered(params, &FdParams::smoothing, settings.smoothing);
  ReadIfCovered(params, &FdParams::maxDetections, settings.max_detections);
  ReadIfCovered(params, &FdParams::effortBias, settings.effort_bias);
  ReadIfCovered(params, &FdParams::checkMinWidth, settings.check_min_width);
  ReadIfCovered(params, &FdParams::checkMaxWidth, settings.check_max_width);

  // Unlike the others, these go back to their defaults when the record ends before them.
  settings.miss_limit = settings.hold_frames = settings.min_interval = 0;
  // FillInDefaults then makes a zero miss_limit 7 and a zero min_interval 1, while hold_frames may
  // stay 0.
  ReadIfCovered(params, &FdParams::missLimit, settings.miss_limit);
  ReadIfCovered(params, &FdParams::holdFrames, settings.hold_frames);
  ReadIfCovered(params, &FdParams::minScanInterval, settings.min_interval);
}

void FillInDefaults(Settings& settings) {
  constexpr Settings kDefaults;
  const auto or_default = [](auto& value, auto fallback) { value = value ? value : fallback; };
  // Limits that contradict each other are dropped, not refused: 200 with 100 becomes 0 and 0. A
  // maximum of 0 means no limit, so it is not compared.
  if (settings.max_face_size != 0 && settings.min_face_size > settings.max_face_size) {
    settings.min_face_size = settings.max_face_size = 0;
  }
  or_default(settings.region_width_percent, kDefaults.region_width_percent);
  or_default(settings.region_height_percent, kDefaults.region_height_percent);
  or_default(settings.max_detections, kDefaults.max_detections);
  or_default(settings.miss_limit, kDefaults.miss_limit);
  or_default(settings.max_interval, kDefaultInterval);
  // In video 0 has just become 5, and 20 is cut to 10.
  settings.max_interval = settings.video() ? std::min(settings.max_interval, kLongestInterval) : 1;
  // std::clamp needs its upper bound to be no less than 1, so max_interval must be final and
  // nonzero by now.
  settings.min_interval = std::clamp(settings.min_interval, 1u, settings.max_interval);
  // Zero was replaced by 7 above, but a negative limit passes that step and ends here as 0.
  settings.miss_limit = std::clamp(settings.miss_limit, 0, kLongestWait);
  settings.hold_frames = std::clamp(settings.hold_frames, 0, kLongestWait);
}

}  // namespace

Tuning Tuning::From(const Settings& settings) {
  return {.region_width_percent = int(settings.region_width_percent),
          .region_height_percent = int(settings.region_height_percent),
          .scan_interval = int(settings.max_interval),
          .scan_effort = settings.scan_effort(),
          .smoothing = int(settings.smoothing),
          .miss_budget = settings.miss_budget};
}

FbStatus ApplyParams(const FdParams& params, const Variant& variant, bool started,
                     Settings& settings) {
  if (!HasValidSize(params)) return kFbBadArgument;
  Settings next = settings;
  ReadIfCovered(&params, &FdParams::flags, next.flags);
  // The XOR leaves the bits that differ. If a fixed one is among them the whole new word is
  // dropped, including changes to other flags.
  if (started && ((next.flags ^ settings.flags) & kFixedFlags)) next.flags = settings.flags;
  if (!SupportsFlags(variant, next)) return kFbUnsupported;

  if (int tolerance; ReadIfCovered(&params, &FdParams::tolerance, tolerance)) {
    if (!IsSignedPercent(tolerance)) return kFbBadArgument;
    // Only the positive side is stretched: 50 becomes a budget of 64, while -50 stays -50.
    next.miss_budget = tolerance > 0 ? MulQ10(tolerance, kBudgetPerPercent) : tolerance;
  }
  ReadPlainFields(&params, next);
  if (next.region_width_percent > 100 || next.region_height_percent > 100 || next.smoothing > 100 ||
      !IsSignedPercent(next.effort_bias)) {
    return kFbBadArgument;
  }
  FillInDefaults(next);
  settings = next;
  return kFbOk;
}

}  // namespace vxcam::face
