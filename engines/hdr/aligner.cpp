/*
 * Estimates the translation between successive frames and crops a pair of frames to the area they
 * share. For each image, HdrAlignerAddImage has one component summed into a column and a row
 * profile, at reduced size when the frame is large, and differentiates both. From the second image
 * on, each axis is matched by itself, first by whole working pixels and then by fractions. The
 * profiles then change places, so the latest image becomes the reference for the next.
 * HdrAlignerGetShift scales the result back to frame pixels, and AlignImages turns it into two
 * crops.
 */
#include "engines/hdr/aligner.h"

#include "engines/common/numeric.h"
#include "engines/hdr/frame.h"
#include "engines/hdr/resize.h"
#include "engines/hdr/strips.h"
#include "platform/trace.h"
#include "vxcam/hdr.h"

namespace vxcam::hdr {
namespace {

constexpr int kSearchRange = 60;  // working pixels
constexpr int kDifferenceDistance = 8;

using Profile = std::span<const int32_t>;

// Catmull-Rom weights for a fraction of k / 256, to be applied to differences.
struct CubicWeights {
  int c0_q11;
  int c1_q11;
  int c2_q8;
};

constexpr auto HdrCubicTable = [] {
  std::array<CubicWeights, 256> table = {};
  for (int k = 0; k < 256; ++k) {
    const double f = k / 256.0;
    // A tangent is half the difference of two samples, so 1024, a half in Q11, carries that
    // factor. Halfway between samples, 1024 / 8 = 128 is a sixteenth, the usual outer weight.
    table[k] = {SaturateCast(1024 * f * f * (1 - f) + 0.5),
                SaturateCast(1024 * f * (1 - f) * (1 - f) + 0.5),
                std::min(255, SaturateCast(256 * f * f * (3 - 2 * f) + 0.5))};
  }
  return table;
}();

// Between p[0] and p[1].
int Interpolate(const int32_t* p, CubicWeights w) {
  // Reads p[-1] to p[2]. As the weights apply to differences only, a flat stretch gives exactly
  // p[0], however the weights were rounded.
  return p[0] + (((p[0] - p[2]) * w.c0_q11 + (p[1] - p[-1]) * w.c1_q11) >> 11) +
         (((p[1] - p[0]) * w.c2_q8) >> 8);
}

void ProjectRow(const uint8_t* __restrict row, int width, int32_t* __restrict column_sums,
                int32_t* row_sum) {
  int sum = 0;
  for (int x = 0; x < width; ++x) {
    // Column sums build up over the rows, so the caller clears them first; the row sum is simply
    // overwritten.
    column_sums[x] += row[x];
    sum += row[x];
  }
  *row_sum = sum;
}

template <typename Luma>
void HdrProjections(Luma luma, std::span<int32_t> column_sums, std::span<int32_t> row_sums) {
  std::ranges::fill(column_sums, 0);
  for (int y = 0; y < luma.height; ++y) {
    if constexpr (std::is_same_v<Luma, ConstPlane>) {
      ProjectRow(luma.Row(y), luma.width, column_sums.data(), &row_sums[y]);
    } else {
      int sum = 0;
      for (int x = 0; x < luma.width; ++x) {
        column_sums[x] += luma.At(x, y);
        sum += luma.At(x, y);
      }
      row_sums[y] = sum;
    }
  }
}

void Differentiate(std::span<int32_t> profile) {
  for (size_t i = 0; i < profile.size(); ++i) {
    const size_t ahead = i + kDifferenceDistance;
    // Working forwards in place is possible because the entry ahead has not been replaced yet. A
    // constant added to all sums cancels here. The last kDifferenceDistance entries have no
    // partner and become 0.
    profile[i] = ahead < profile.size() ? profile[ahead] - profile[i] : 0;
  }
}

// The parts of two profiles that meet when current[i] is laid on reference[i + shift].
struct Overlap {
  Overlap(Profile whole_reference, Profile whole_current, int shift)
      : reference(whole_reference.data() + std::max(shift, 0)),
        current(whole_current.data() + std::max(-shift, 0)),
        length(int(whole_reference.size()) - std::abs(shift)) {}

  const int32_t* reference;
  const int32_t* current;
  int length;
};

// The shift of least mean difference. At least half of the profile must overlap, and a featureless
// one stays where it is.
int WholePixelSearch(Profile reference, Profile current, int centre) {
  const int reach = int(reference.size()) / 2;
  int best = 0;
  // A cost of 1 over a length of 0 stands for infinity, so the first shift tried always replaces
  // it.
  uint64_t best_cost = 1, best_length = 0;
  for (int shift = std::max(centre - kSearchRange, -reach);
       shift <= std::min(centre + kSearchRange, reach); ++shift) {
    const Overlap overlap(reference, current, shift);
    uint32_t cost = 0;
    for (int i = 0; i < overlap.length; ++i)
      cost += std::abs(overlap.reference[i] - overlap.current[i]);
    // Compares mean costs without dividing. A cost of 90 over 90 entries loses to 95 over 100,
    // since 90 * 100 exceeds 95 * 90. Equal means go to the smaller shift.
    const auto order = cost * best_length <=> best_cost * overlap.length;
    if (order < 0 || (order == 0 && std::abs(shift) < std::abs(best))) {
      best = shift;
      best_cost = cost;
      best_length = overlap.length;
    }
  }
  return best;
}

// The further shift, in (-256, 256] of 1/256 pixel, that fits best; 0 on a tie.
int HdrSubpixelSearch(Overlap overlap, int step_q8) {
  const auto cost = [&](int offset_q8) {
    // An offset of 0 gives position 256, which pairs current[i + 2] with reference[i + 2]; an
    // offset of 256 gives position 0 and pairs current[i + 1] with it.
    const int position_q8 = 256 - offset_q8;
    const int32_t* current = overlap.current + 1 + (position_q8 >> 8);
    uint32_t sum = 0;
    // Interpolation reads from current[i] up to current[i + 4], so four entries fewer keep it
    // inside the overlap. With four or fewer in all, every cost is 0 and so is the result.
    for (int i = 0; i < overlap.length - 4; ++i) {
      sum += std::abs(Interpolate(current + i, HdrCubicTable[position_q8 & 255]) -
                      overlap.reference[i + 2]);
    }
    return sum;
  };
  int best = 0;
  uint32_t best_cost = cost(0);
  for (int offset = 256; offset > -256; offset -= step_q8) {
    if (const uint32_t sum = cost(offset); sum < best_cost) {
      best = offset;
      best_cost = sum;
    }
  }
  return best;
}

// The coarser the working image, the finer the search within its pixels.
int SubpixelStep(int ratio_q8) {
  constexpr int kStepByRatio[] = {64, 64, 16, 8, 4, 2, 1};
  return kStepByRatio[std::min(ratio_q8 >> 8, 6)];
}

int MatchProfiles(Profile reference, Profile current, int centre, int step_q8) {
  // The tail that Differentiate filled with zeros is left out, as it would match itself at shift 0
  // and pull the search there.
  const int length = int(reference.size()) - kDifferenceDistance;
  if (length < 1) return 0;
  reference = reference.first(length);
  current = current.first(length);
  const int whole = WholePixelSearch(reference, current, centre);
  // The second search starts from the whole shift and may go either way: 3 whole pixels and a
  // further -64 make 704, or 2.75 pixels.
  return 256 * whole + HdrSubpixelSearch(Overlap(reference, current, whole), step_q8);
}

// The remainder has the sign of the value, so 3 becomes 4 and -3 becomes -4. Even offsets fall on
// whole samples where chroma is halved.
int EvenAwayFromZero(int value) { return value + value % 2; }

}  // namespace

AlignmentScale AlignmentScale::For(int64_t width, int64_t height) {
  const int64_t longer = std::max(width, height);
  if (longer <= 800) return {256, int(width), int(height)};
  const int target = longer <= 1760   ? 480
                     : longer <= 2720 ? 720
                     : longer <= 3680 ? 960
                     : longer <= 4640 ? 1200
                                      : 1600;
  // For 4000 by 3000 the target is 1200 and the ratio 853, which gives a working size of 1200 by
  // 900. Odd sides are rounded up to even ones.
  const int ratio_q8 = int(longer * 256 / target);
  const auto reduce = [&](int64_t side) {
    return std::max(int(side * 256 / ratio_q8 + 1) & ~1, 2);
  };
  return {ratio_q8, reduce(width), reduce(height)};
}

FbStatus HdrAligner::Start(const FbImage& source) {
  bounds_ = {0, 0, source.width, source.height};
  scale_ = AlignmentScale::For(source.width, source.height);
  for (auto [axis, length] : {std::pair{&columns_, scale_.width}, {&rows_, scale_.height}}) {
    axis->reference = HeapArray<int32_t>::Allocate(heap_, length);
    axis->current = HeapArray<int32_t>::Allocate(heap_, length);
    if (!axis->reference || !axis->current) return kFbNoMemory;
  }
  format_ = source.format;
  // At full size no working plane is made, and its absence is what tells Project to sum the frame
  // directly.
  if (!scale_.reduced()) return kFbOk;
  working_ = OwnedPlane::Allocate(heap_, scale_.width, scale_.height);
  return working_ ? kFbOk : kFbNoMemory;
}

FbStatus HdrAligner::Project(const FbImage& source) {
  if (source.width != bounds_.width || source.height != bounds_.height) return kFbBadArgument;
  // Only the component that is projected is resampled, in bands.
  const Channel luma_or_green = Components(source)[IsRgb(source.format) ? 1 : 0];
  if (working_) {
    if (source.format != format_) return kFbBadArgument;
    if (!IsAccepted(source.format) && source.format != kFbFormatGray) return kHdrBadFormat;
    ForEachBand(working_.view().bounds(), [&](FbRect rows, int) {
      HdrResizeRows(luma_or_green, working_.view(), rows.y, Bottom(rows));
    });
    HdrProjections(ConstPlane(working_.view()), columns_.current.span(), rows_.current.span());
  } else {
    HdrProjections(luma_or_green, columns_.current.span(), rows_.current.span());
  }
  Differentiate(columns_.current.span());
  Differentiate(rows_.current.span());
  return kFbOk;
}

FbStatus HdrAligner::HdrAlignerAddImage(const FbImage& image) {
  const FbImage source = HasLumaPlane(image.format) ? GrayImage(LumaPlane(image)) : image;
  const bool is_first = IsEmpty(bounds_);
  FbStatus status = is_first ? Start(source) : kFbOk;
  if (status == kFbOk) status = Project(source);
  if (status != kFbOk) {
    // Start may already have set the bounds, which would make the next image pass for a second one
    // with no valid reference.
    HdrAlignerReset();
    return status;
  }
  for (Axis* axis : {&columns_, &rows_}) {
    if (!is_first) {
      const int centre = centre_ == SearchCentre::kZero ? 0 : axis->shift_q8 >> 8;
      axis->shift_q8 = MatchProfiles(axis->reference.span(), axis->current.span(), centre,
                                     SubpixelStep(scale_.ratio_q8));
    }
    // The first image is swapped too, which is how it becomes a reference. The older buffers are
    // overwritten by the next projection.
    std::swap(axis->reference, axis->current);
  }
  return kFbOk;
}

FbPoint HdrAligner::HdrAlignerGetShift() const {
  const auto in_frame = [&](const Axis& axis) {
    // Q8 times Q8 is Q16, and the shift rounds down: a ratio of 853 gives 9 for 704 but -10 for
    // -704.
    return int(int64_t{scale_.ratio_q8} * axis.shift_q8 >> 16);
  };
  return {in_frame(columns_), in_frame(rows_)};
}

FbStatus MeasureShift(FbHeap* heap, const FbImage& first, const FbImage& second, FbPoint* shift) {
  HdrAligner aligner(heap);
  if (FbStatus status = aligner.HdrAlignerAddImage(first)) return status;
  if (FbStatus status = aligner.HdrAlignerAddImage(second)) return status;
  *shift = aligner.HdrAlignerGetShift();
  return kFbOk;
}

FbStatus AlignImages(FbHeap* heap, FbImage& a, FbImage& b, FbPoint limit, int scale_shift) {
  const TraceScope trace(__func__);
  FbPoint shift;
  if (FbStatus status = MeasureShift(heap, a, b, &shift)) return status;
  if (limit.x > 0 && limit.y > 0) {
    shift = {std::clamp(shift.x, -limit.x, limit.x), std::clamp(shift.y, -limit.y, limit.y)};
  }
  const int dx = EvenAwayFromZero(shift.x);
  const int dy = EvenAwayFromZero(shift.y);
  const int width = a.width - std::abs(dx);
  const int height = a.height - std::abs(dy);
  // Both frames are still untouched here. With a scale_shift of 3, each common side must have at
  // least 16 pixels.
  if (std::min(width, height) < 2 << scale_shift) return kHdrBadSize;
  // What b shows at p, a shows at p + shift, so a positive shift trims the start of a and a
  // negative one that of b. A shift of (3, -5) becomes (4, -6): a starts at (4, 0) and b at (0,
  // 6).
  a = CropToMapGrid(CropImage(a, {std::max(dx, 0), std::max(dy, 0), width, height}), scale_shift);
  b = CropToMapGrid(CropImage(b, {std::max(-dx, 0), std::max(-dy, 0), width, height}), scale_shift);
  return kFbOk;
}

}  // namespace vxcam::hdr
