// Hosts plan their memory by these figures, so they are part of the interface and stay as they are.
// They are ceilings: the stages take less.
#include "engines/hdr/memory_size.h"

#include "engines/common/numeric.h"
#include "engines/hdr/aligner.h"
#include "engines/hdr/engine.h"
#include "engines/hdr/frame.h"

namespace vxcam::hdr {
namespace {

constexpr int64_t kImageOverhead = 51;
constexpr int64_t kRecordBytes = 268 + 2784 + (sizeof(void*) == 4 ? 0 : 2048);
constexpr int64_t kDetectorBytes = 4'002'457;

constexpr int64_t Align4(int64_t value) { return AlignUp(value, 4); }

// Each row is padded to 4 bytes, and two equal chroma planes are added unless the format has a
// single plane. Planar 4:2:0 at 102 x 50 takes 104 * 50 + 2 * 52 * 25 = 7800 bytes. A format that
// is neither accepted nor grey counts as 0.
int64_t HdrImageBytes(GT_FMT format, int64_t width, int64_t height) {
  if (!IsAccepted(format) && format != kFbFormatGray) return 0;
  const int64_t first_plane = Align4(FbFormatBytesPerSample(format) * width) * height;
  if (PlaneCount(format) == 1) return first_plane;
  return first_plane + 2 * Align4(width >> ChromaShiftX(format)) * (height >> ChromaShiftY(format));
}

class Budget {
 public:
  explicit Budget(const HdrConfig& config)
      : format_(config.format), width_(config.width), height_(config.height) {}

  bool IsAddressable() const {
    // Multiplied in 64 bits, so that a large frame is seen as such. The second test catches a huge
    // side whose partner is zero, where the product alone would pass.
    return uint64_t(width_) * uint64_t(height_) <= INT32_MAX &&
           std::max(width_, height_) <= INT32_MAX;
  }

  int64_t FrameBytes() const { return HdrImageBytes(format_, width_, height_); }

  int64_t MergeMap() const { return MapBytes() + kImageOverhead + MapScratch(); }

  int64_t GhostMap() const {
    const int64_t area = width_ * height_;
    // The rows grow with the area: 4000 x 3000 is 12,000,000 pixels, hence 9 rows and 36,000
    // bytes.
    const int rows = area < 5'100'000 ? 5 : area < 9'100'000 ? 7 : area < 17'100'000 ? 9 : 11;
    return std::max<int64_t>(752, width_ * rows);
  }

  int64_t DeghostBlend() const {
    const FormatFamily family = FamilyOf(format_);
    // The row count is rounded down to a multiple of 4 for 4:2:0 and of 2 otherwise. For a height
    // of 3000, 4:2:0 gives 126 & ~3 = 124, 4:2:2 gives 94, and the rest give 63 & ~1 = 62.
    const int64_t rows = family == FormatFamily::kYuv420
                             ? (height_ / 24 + 1) & ~3
                             : (height_ / (family == FormatFamily::kYuv422 ? 32 : 48) + 1) & ~1;
    return HdrImageBytes(format_, width_, rows) + kImageOverhead;
  }

  int64_t Deghost() const {
    const int64_t histograms = IsRgb(format_) ? 6144 : 3936;
    // Takes the largest of the three, not their sum, so the figure holds only while no two of them
    // are in memory together.
    return PlaneBytes() + 819 + std::max({GhostMap(), DeghostBlend(), histograms});
  }

  int64_t Merge() const {
    return PlaneBytes() + kImageOverhead + std::max({int64_t{512}, MergeMap(), Deghost()});
  }

  int64_t Overlay() const {
    const int64_t top = AlignUp(map_height() / 2, 2);
    // The larger half of the map plus 2 rows, counted in frame rows. A map of 375 rows with a
    // shift of 3 splits into 188 and 187, so this is (188 + 2) << 3 = 1520.
    const int64_t strip_rows = (std::max(top, map_height() - top) + 2) << shift();
    return MapBytes() + 2 * kImageOverhead + std::max<int64_t>(MapScratch(), 576) +
           strip_rows * Align4(width_);
  }

  int64_t Alignment() const {
    const int64_t profiles = 8 * (width_ + height_);
    const AlignmentScale scale = AlignmentScale::For(width_, height_);
    if (!scale.reduced()) return 96 + profiles;
    const int64_t image = HdrImageBytes(HasLumaPlane(format_) ? GT_FMT{kFbFormatGray} : format_,
                                        scale.width, scale.height);
    return 3 * scale.width + 6 * (width_ + 1) + image + 96 + kImageOverhead + profiles;
  }

 private:
  int shift() const { return ScaleShift(width_, height_); }
  int64_t map_width() const { return width_ >> shift(); }
  int64_t map_height() const { return height_ >> shift(); }
  int64_t PlaneBytes() const { return Align4(width_) * height_; }
  int64_t MapBytes() const { return Align4(map_width()) * map_height(); }
  int64_t MapScratch() const {
    // For a 500 x 375 map of a frame 4000 pixels wide the second term wins: 750,012 bytes against
    // 15,006.
    return std::max(3 * width_ + 6 * (map_width() + 1), 4 * (map_width() * map_height() + 3));
  }

  GT_FMT format_;
  int64_t width_;
  int64_t height_;
};

// A total of 5,000,000,000 becomes 4,294,967,295, the value that also stands for failure.
uint32_t Saturated(int64_t bytes) { return uint32_t(std::min<int64_t>(bytes, UINT32_MAX)); }

uint32_t StageSize(const HdrConfig* config, int64_t (Budget::*stage)() const) {
  if (!config) return UINT32_MAX;
  const Budget budget(*config);
  return budget.IsAddressable() ? Saturated((budget.*stage)()) : UINT32_MAX;
}

}  // namespace

uint32_t EngineMemorySize(const HdrConfig& config) {
  if (CheckConfig(config) != kFbOk) return UINT32_MAX;
  const Budget budget(config);
  if (!budget.IsAddressable()) return UINT32_MAX;
  const int64_t table =
      config.exposure_type == kHdrExposureTable ? 4 * int64_t{config.exposure_count} : 0;
  const int held_frames = config.mode == kHdrModeContinuous ? 4 : 2;
  // Continuous mode counts 4 held frames and 3 more, 7 in all; other modes count 5. Only the
  // largest stage is added, which relies on the stages running one after another.
  return Saturated(kRecordBytes + table + kDetectorBytes +
                   held_frames * (budget.FrameBytes() + kImageOverhead) + 3 * budget.FrameBytes() +
                   std::max({budget.Alignment(), budget.Merge(), budget.Overlay()}));
}

extern "C" {
// The unnamed first argument is ignored, here and in the exports below.
VXCAM_EXPORT uint32_t int_sizeof_AlignImages(uint32_t, const HdrConfig* config) {
  return StageSize(config, &Budget::Alignment);
}
VXCAM_EXPORT uint32_t int_sizeof_ApplyHdr(uint32_t, const HdrConfig* config) {
  return StageSize(config, &Budget::Merge);
}
VXCAM_EXPORT uint32_t int_sizeof_AlgDeghost(uint32_t, const HdrConfig* config) {
  return StageSize(config, &Budget::Deghost);
}
VXCAM_EXPORT uint32_t int_sizeof_crtMergeMap(uint32_t, const HdrConfig* config) {
  return StageSize(config, &Budget::MergeMap);
}
VXCAM_EXPORT uint32_t int_sizeof_crtGhostMap(uint32_t, const HdrConfig* config) {
  return StageSize(config, &Budget::GhostMap);
}
VXCAM_EXPORT uint32_t int_sizeof_deghostBlend(uint32_t, const HdrConfig* config) {
  return StageSize(config, &Budget::DeghostBlend);
}
VXCAM_EXPORT uint32_t int_sizeof_AlgOverlay(uint32_t, const HdrConfig* config) {
  return StageSize(config, &Budget::Overlay);
}
}

}  // namespace vxcam::hdr
