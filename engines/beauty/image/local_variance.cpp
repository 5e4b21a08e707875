#include "engines/beauty/image/local_variance.h"

#include <optional>

#include "engines/beauty/image/formats.h"
#include "engines/beauty/image/jobs.h"
#include "engines/beauty/image/skin_color_rule.h"
#include "engines/beauty/image/window_smoother.h"
#include "engines/common/numeric.h"

namespace vxcam::beauty {
namespace {

constexpr int kBorder = 9;  // on the left and at the top; one less on the other sides
constexpr int kDoubtfulSkin = 1;
constexpr int kLargestLevelGain = 2048;

// Rows are measured in jobs of a few, a group of jobs at a time, and the samples taken in larger
// ones.
constexpr int kRowsPerJob = 32;
constexpr int kRowsPerGroup = kWorkerCount * kRowsPerJob;
constexpr int kSamplesPerJob = 1 << 16;

// Takes one axis of the processing space into another space.
struct Scale {
  Scale(int size, int processing_size)
      : q10((int64_t{size} << 10) / processing_size), last(size - 1) {}

  int64_t Rounded(int64_t position) const { return RoundShift(position * q10, 10); }
  int Inside(int64_t scaled) const { return int(std::min<int64_t>(scaled, last)); }
  int operator()(int64_t position) const { return Inside(Rounded(position)); }

  int64_t q10;
  int last;
};

// Where a column or a row of the analysis rectangle lies in the other spaces.
struct Place {
  int sample;  // the image pixel that gives the luma
  int image;   // the one that gives the colour
  int mask;    // the skin map's pixel
  int face;
};

// The broad style's is 1 / sqrt(3) of the others'.
int Strength(const SmoothingSetup& setup) {
  const int gain = std::clamp(setup.level_gain, 0, kLargestLevelGain);
  return int(FbISqrt(gain * (setup.style.broad ? 3 : 9) * 128));
}

bool HasLargeFace(const SmoothingSetup& setup) {
  const double processing_area = double(setup.processing_width) * setup.processing_height;
  const int64_t face_space = int64_t{setup.face_space_width} * setup.face_space_height;
  const double ratio_q10 = std::floor(processing_area * kOneQ10 / double(face_space));
  return SaturateCast<int64_t>(double(setup.largest_face_area) * ratio_q10 / kOneQ10) >
         face_space / 16;
}

// How much weight a face-space point loses at most for being in or next to an eye or the mouth.
int FeaturePenalty(const ProtectedFeatures& features, int64_t x, int64_t y) {
  constexpr int kInside = 13, kNear = 6;
  constexpr int kNearBefore = 3, kNearAfter = 6;
  int penalty = 0;
  for (const FbRect& rect : {features.mouth, features.eyes[0], features.eyes[1]}) {
    const auto holds = [&](int before, int after) {
      return x + before >= rect.x && x - after - rect.x < rect.width && y + before >= rect.y &&
             y - after - rect.y < rect.height;
    };
    if (!holds(kNearBefore, kNearAfter) || IsEmpty(rect)) continue;
    if (holds(0, 0)) return kInside;
    penalty = kNear;
  }
  return penalty;
}

class RegionAnalysis {
 public:
  RegionAnalysis(FbHeap* heap, const SmoothingSetup& setup, FbRect rect,
                 const ProtectedFeatures& features)
      : setup_(setup),
        features_(features),
        view_(YccView::Of(setup.image)),
        columns_(HeapArray<Place>::Allocate(heap, rect.width)),
        rows_(HeapArray<Place>::Allocate(heap, rect.height)),
        samples_(OwnedPlane::Allocate(heap, rect.width, rect.height)),
        result_{OwnedPlane::Allocate(heap, rect.width, rect.height),
                OwnedPlane::Filled(heap, rect.width, rect.height, 0)} {
    for (std::optional<WindowSmoother>& smoother : smoothers_)
      smoother.emplace(heap, rect.width, HasLargeFace(setup), Strength(setup));
    LocateColumns(std::max(rect.x, 0) & ~1);
    LocateRows(std::max(rect.y, 0));
  }

  FbStatus Run(RowProgress progress, SmoothedRegion* out) {
    const auto lacks = [](const std::optional<WindowSmoother>& smoother) { return !*smoother; };
    if (std::ranges::any_of(smoothers_, lacks) || !columns_ || !rows_ || !samples_ ||
        !result_.luma || !result_.weights) {
      return kFbNoMemory;
    }
    SampleLuma();
    const FbRect interior = {kBorder, kBorder, columns_.size() + 1 - 2 * kBorder,
                             rows_.size() + 1 - 2 * kBorder};
    if (IsEmpty(interior)) {
      result_.luma = std::move(samples_);  // too small to measure: the samples stand
    } else {
      const Scale to_image(setup_.image.height, setup_.processing_height);
      const int image_rows = int((rows_.size() * to_image.q10) >> 10);
      for (int group = interior.y; group < Bottom(interior); group += kRowsPerGroup) {
        const int end = std::min(group + kRowsPerGroup, Bottom(interior));
        // What was measured is dropped when the host asks to stop, so that the rows' reports may
        // come before they are measured.
        for (int y = group; y < end; ++y) {
          if (progress.Cancelled(y, image_rows)) return kFbCancelled;
        }
        FbRunRowJobs(end - group, kRowsPerJob, [&](int first, int last, int worker) {
          MeasureRows(*smoothers_[worker], group + first, group + last, interior);
        });
      }
      ExtendToBorders(interior);
    }
    *out = std::move(result_);
    return kFbOk;
  }

 private:
  Plane samples() const { return samples_.view(); }
  Plane luma() const { return result_.luma.view(); }
  Plane weights() const { return result_.weights.view(); }
  int Skin(int x, int y) const { return setup_.skin_map.At(columns_[x].mask, rows_[y].mask); }

  static void Locate(std::span<Place> places, int64_t first, Scale image, Scale mask, Scale face) {
    for (int64_t position = first; Place & place : places) {
      place = {image(position), image(position), mask(position), face(position)};
      ++position;
    }
  }

  void LocateRows(int first) {
    const int size = setup_.processing_height;
    Locate(rows_.span(), first, {setup_.image.height, size}, {setup_.skin_map.height, size},
           {setup_.face_space_height, size});
  }

  // Luma columns step from an even image column.
  void LocateColumns(int first) {
    const int size = setup_.processing_width;
    const Scale image(setup_.image.width, size);
    Locate(columns_.span(), first, image, {setup_.skin_map.width, size},
           {setup_.face_space_width, size});
    for (int i = 0; i < columns_.size(); ++i) {
      columns_[i].sample = image.Inside((image.Rounded(first) & ~1) + ((i * image.q10) >> 10));
    }
  }

  void SampleLuma() const {
    const int step = view_.y.step;
    FbRunRowJobs(
        rows_.size(), RowsPerJob(columns_.size(), kSamplesPerJob), [&](int first, int end, int) {
          for (int y = first; y < end; ++y) {
            const uint8_t* row = view_.y.Row(rows_[y].sample);
            std::ranges::transform(columns_, samples().Row(y),
                                   [=](const Place& column) { return row[column.sample * step]; });
          }
        });
  }

  // Rows first ... end - 1 of the interior, each band on a smoother of its own.
  void MeasureRows(WindowSmoother& smoother, int first, int end, FbRect interior) const {
    smoother.StartAt(first);
    for (int y = first; y < end; ++y) {
      while (smoother.NeedsRowFor(y)) smoother.AddRow(samples().Row(smoother.rows_added()));
      MeasureRow(smoother, y, interior.x, Right(interior));
    }
  }

  void MeasureRow(const WindowSmoother& smoother, int y, int first, int end) const {
    uint8_t* __restrict luma_row = luma().Row(y);
    uint8_t* __restrict weight_row = weights().Row(y);
    for (int x = first; x < end; ++x) {
      const int skin = Skin(x, y);
      if (skin == 0) {
        luma_row[x] = uint8_t(smoother.Mean(x));
        continue;
      }
      const WindowSmoother::Result smoothed = smoother.Smooth(x);
      luma_row[x] = uint8_t(smoothed.luma);
      weight_row[x] = uint8_t(Temper(smoothed.weight, skin, columns_[x], rows_[y]));
    }
  }

  // Lowers a weight by the doubt that the pixel is skin, by the style, and near the features.
  int Temper(int weight, int skin, const Place& column, const Place& row) const {
    if (skin == kDoubtfulSkin ||
        !PassesSkinColorRule(NearestPixel(view_, column.image, row.image), setup_.chroma_level)) {
      weight /= 2;
    } else if (setup_.style.guarded) {
      weight -= weight / 8;
    } else if (setup_.style.broad) {
      weight -= weight / 4;
    }
    if (features_.eyes[0].width == 0 && features_.eyes[1].width == 0) return weight;
    return weight - std::min(weight / 8, FeaturePenalty(features_, column.face, row.face));
  }

  void ExtendToBorders(FbRect interior) const {
    const auto extend = [&](int x, int y, int inner_x, int inner_y) {
      const int inner = weights().At(inner_x, inner_y);
      weights().At(x, y) = uint8_t(Skin(x, y) != 0 ? inner - inner / 16 : 0);
      luma().At(x, y) = luma().At(inner_x, inner_y);
    };
    for (int x = interior.x; x < Right(interior); ++x) {
      for (int y = interior.y - 1; y >= 0; --y) extend(x, y, x, y + 1);
      for (int y = Bottom(interior); y < rows_.size(); ++y) extend(x, y, x, y - 1);
    }
    for (int y = 0; y < rows_.size(); ++y) {
      for (int x = interior.x - 1; x >= 0; --x) extend(x, y, x + 1, y);
      for (int x = Right(interior); x < columns_.size(); ++x) extend(x, y, x - 1, y);
    }
  }

  const SmoothingSetup setup_;
  const ProtectedFeatures features_;
  const YccView view_;
  HeapArray<Place> columns_;
  HeapArray<Place> rows_;
  OwnedPlane samples_;  // the luma of the image at the processing pixels
  SmoothedRegion result_;
  std::optional<WindowSmoother> smoothers_[kWorkerCount];
};

}  // namespace

FbStatus FbLocalVarianceSmooth(FbHeap* heap, const SmoothingSetup& setup, FbRect analysis,
                               const ProtectedFeatures& features, RowProgress progress,
                               SmoothedRegion* out) {
  const int smallest_size =
      std::min({analysis.width, analysis.height, setup.skin_map.width, setup.skin_map.height,
                setup.processing_width, setup.processing_height, setup.face_space_width,
                setup.face_space_height});
  if (smallest_size < 1 || !FbImageIsValid(&setup.image) || !IsMeasuredFormat(setup.image.format) ||
      !ComponentOf(setup.image, Component::kCb)) {
    return kFbBadArgument;
  }
  return RegionAnalysis(heap, setup, analysis, features).Run(progress, out);
}

}  // namespace vxcam::beauty
