#include "engines/beauty/retouch/skin/face_color.h"

#include "engines/beauty/geometry/face_regions.h"
#include "engines/beauty/image/color_stats.h"

namespace vxcam::beauty {
namespace {

// Dark pixels pass for skin only in a very dark face, or in a dim one of a portrait's usual size.
int LumaFloor(int mean_luma, SkinTolerance tolerance, int face_side, int picture_side) {
  const bool very_dark = mean_luma < 55 && tolerance != SkinTolerance::kNarrow;
  const bool dim_portrait = mean_luma < 100 && std::abs(picture_side / 3 - face_side) <= 9;
  return very_dark || dim_portrait ? 20 : 60;
}

// The rod's limits across its axis hold 97.5 %, 92.5 % or 90 % of the sample's pixels, in the
// percentile modes that FbColorAxisPercentile reads.
int PercentileMode(SkinTolerance tolerance) {
  switch (tolerance) {
    case SkinTolerance::kWide:
      return 0;
    case SkinTolerance::kNormal:
      return 1;
    case SkinTolerance::kNarrow:
      return 2;
  }
  return 1;
}

}  // namespace

FbStatus FaceColor::Measure(const FbImage& work, FbRect sample, SkinTolerance tolerance,
                            int face_side, int picture_side) {
  sample = Even(Intersect(Even(sample), {0, 0, work.width, work.height}));
  if (IsEmpty(sample)) return kFbNothingDone;
  FbColorStats stats;
  if (FbStatus status = FbRegionColorStats(work, sample, &stats)) return status;
  mean_ = stats.mean;
  luma_floor_ = LumaFloor(mean_[0] >> 7, tolerance, face_side, picture_side);

  const FbColorEigen eigen = FbSymEigen3(stats.cov);
  for (int k = 0; auto& [axis, limit] : across_) {
    axis = eigen.Axis(k++);
    if (FbStatus status =
            FbColorAxisPercentile(work, sample, axis, mean_, PercentileMode(tolerance), &limit))
      return status;
  }
  return kFbOk;
}

}  // namespace vxcam::beauty
