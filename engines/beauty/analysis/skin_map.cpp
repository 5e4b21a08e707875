/*
 * Scores pixels by how far their colour lies from a skin model, which is given, typical or
 * measured from a rectangle. Measuring adds up colours in parallel bands and derives the mean and
 * covariance; the covariance's eigenvectors become the model's axes. Mapping goes over the picture
 * twice: the first pass finds the farthest distance and must end before the second, which scores
 * each sampled pixel by its share of that distance. Scores are therefore relative: one colour can
 * score differently in two pictures.
 */
#include "engines/beauty/analysis/skin_map.h"

#include <atomic>

#include "engines/beauty/geometry/face_regions.h"
#include "engines/beauty/image/formats.h"
#include "engines/beauty/image/jobs.h"

namespace vxcam::beauty {
namespace {

constexpr int kOneQ12 = 1 << 12;
constexpr int kSaturatedSkin = 2000;
constexpr int kPixelsPerJob = 1 << 15;

// By closeness to the model's colour.
constexpr uint8_t FbSkinWeightTable[256] = {
    1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,
    1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   2,   2,   2,   2,   2,   2,   2,   2,
    2,   2,   2,   2,   2,   3,   3,   3,   3,   3,   3,   3,   3,   4,   4,   4,   4,   4,   4,
    5,   5,   5,   5,   5,   6,   6,   6,   6,   6,   7,   7,   7,   7,   8,   8,   8,   9,   9,
    9,   10,  10,  10,  11,  11,  11,  12,  12,  13,  13,  13,  14,  14,  15,  15,  16,  16,  17,
    17,  18,  18,  19,  19,  20,  20,  21,  22,  22,  23,  24,  24,  25,  25,  26,  27,  28,  28,
    29,  30,  31,  31,  32,  33,  34,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  43,  44,
    45,  46,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  59,  60,  61,  62,  64,  65,  66,
    67,  69,  70,  71,  73,  74,  76,  77,  78,  80,  81,  83,  84,  86,  87,  89,  91,  92,  94,
    96,  97,  99,  101, 102, 104, 106, 108, 109, 111, 113, 115, 117, 119, 121, 123, 125, 127, 129,
    131, 133, 135, 137, 139, 141, 143, 146, 148, 150, 152, 155, 157, 159, 161, 164, 166, 169, 171,
    174, 176, 179, 181, 184, 186, 189, 192, 194, 197, 200, 202, 205, 208, 211, 213, 216, 219, 222,
    225, 228, 231, 231, 234, 237, 239, 242, 244, 245, 247, 249, 250, 251, 252, 253, 254, 254, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255};

// The chroma that skin can have: a triangle in the Cb-Cr plane that runs from grey to orange.
struct ChromaWedge {
  struct Chroma {
    int cb;
    int cr;
  };

  // The comparisons are strict, so a pixel on a line is outside, grey_end included. In
  // kSaturatedLimits.full, cb 114 and cr 147 give -722 > -1216, -1387 < 418 and 1575 > -798:
  // inside.
  bool Contains(Ycc pixel) const {
    return green_side.cb * (pixel.cb - grey_end.cb) > green_side.cr * (grey_end.cr - pixel.cr) &&
           blue_side.cb * (pixel.cb - grey_end.cb) < blue_side.cr * (orange_end.cr - pixel.cr) &&
           red_side.cb * (pixel.cb - orange_end.cb) > red_side.cr * (pixel.cr - orange_end.cr);
  }

  Chroma grey_end;
  Chroma orange_end;
  Chroma green_side;  // the weights of each line
  Chroma blue_side;
  Chroma red_side;
};

struct ChromaLimits {
  // `full` is tried first, so a pixel in both wedges keeps its whole weight. A weight of 200 stays
  // 200 there, becomes 100 in `half` alone and 50 elsewhere.
  int Limit(int weight, Ycc pixel) const {
    return full.Contains(pixel) ? weight : half.Contains(pixel) ? weight / 2 : weight / 4;
  }

  ChromaWedge full;
  ChromaWedge half;
};

constexpr ChromaLimits kSaturatedLimits = {{{133, 128}, {69, 166}, {38, 64}, {73, 22}, {35, 42}},
                                           {{133, 128}, {59, 171}, {43, 74}, {83, 27}, {40, 47}}};
constexpr ChromaLimits kPaleLimits = {{{138, 123}, {79, 161}, {38, 59}, {73, 22}, {35, 37}},
                                      {{138, 123}, {69, 156}, {33, 69}, {83, 17}, {50, 52}}};

constexpr bool IsBlue(Ycc pixel) { return pixel.cb > 168 && pixel.cr >= 104 && pixel.cr <= 152; }

template <typename Visit>
void ForEachPixel(const YccView& view, FbRect rect, Visit visit) {
  for (int y = rect.y; y < Bottom(rect); ++y) {
    for (int x = rect.x; x < Right(rect); ++x) visit(NearestPixel(view, x, y));
  }
}

FbStatus CheckWorkImage(const FbImage& work) {
  if (!IsRetouchFormat(work.format)) return kFbUnsupported;
  return FbImageIsValid(&work) && ComponentOf(work, Component::kCb) ? kFbOk : kFbBadArgument;
}

// Whole sums, so that bands add up to the same in any order.
struct ColorSums {
  void Add(Ycc pixel) {
    const int color[3] = {pixel.y, pixel.cb, pixel.cr};
    ++count;
    for (int i = 0; i < 3; ++i) {
      sums[i] += color[i];
      // Only products with j >= i are kept, the others being their mirror images; MeasureMoments
      // fills both halves of the matrix.
      for (int j = i; j < 3; ++j) products[i][j] += color[i] * color[j];
    }
  }

  void Add(const ColorSums& other) {
    count += other.count;
    for (int i = 0; i < 3; ++i) {
      sums[i] += other.sums[i];
      for (int j = i; j < 3; ++j) products[i][j] += other.products[i][j];
    }
  }

  int64_t count = 0;
  int64_t sums[3] = {};
  int64_t products[3][3] = {};
};

FbStatus MeasureMoments(const FbImage& image, FbRect rect, ColorMoments* moments) {
  if (FbStatus status = CheckWorkImage(image)) return status;
  const YccView view = YccView::Of(image);
  const FbRect inside = Intersect(rect, {0, 0, image.width, image.height});
  // Each worker has its own sums, so bands need no lock as long as those running at once get
  // different worker numbers.
  ColorSums workers[kWorkerCount];
  FbRunRowJobs(
      inside.height, RowsPerJob(inside.width, kPixelsPerJob), [&](int first, int end, int worker) {
        ForEachPixel(view, {inside.x, inside.y + first, inside.width, end - first}, [&](Ycc pixel) {
          if (!IsBlue(pixel) && !IsGrey(pixel)) workers[worker].Add(pixel);
        });
      });
  ColorSums total;
  for (const ColorSums& sums : workers) total.Add(sums);
  const auto& [count, sums, products] = total;
  // Without a counted pixel the divisions below would be by zero. `moments` is left as it was.
  if (count == 0) return kFbNothingDone;

  moments->mean = {uint8_t(sums[0] / count), uint8_t(sums[1] / count), uint8_t(sums[2] / count)};
  for (int i = 0; i < 3; ++i) {
    for (int j = i; j < 3; ++j) {
      // Working from whole sums keeps the rounding of the mean out of the covariance. Two pixels
      // with y 100 and 110 give (2 * 22100 - 210 * 210) / 4 = 25. At most 2^23 pixels keep count *
      // products below 2^62, within int64_t.
      moments->covariance[3 * i + j] = moments->covariance[3 * j + i] =
          int32_t((count * products[i][j] - sums[i] * sums[j]) / Square(count));
    }
  }
  return kFbOk;
}

// Brightness, the direction in which skin varies most, hardly counts.
int DistanceFrom(const SkinModel& model, Ycc pixel) {
  const auto along = [&](int axis) {
    return model.axes[axis] * (pixel.y - model.color.y) +
           model.axes[3 + axis] * (pixel.cb - model.color.cb) +
           model.axes[6 + axis] * (pixel.cr - model.color.cr);
  };
  return std::abs(along(0)) + std::abs(along(1));
}

class SkinScore {
 public:
  SkinScore(const SkinModel& model, int farthest)
      : model_(model),
        limits_(model.saturation() >= kSaturatedSkin ? kSaturatedLimits : kPaleLimits),
        dark_limit_(model.color.y < 80    ? 40
                    : model.color.y < 120 ? 60
                                          : 80),
        farthest_(farthest) {}

  uint8_t operator()(Ycc pixel) const {
    const int distance = DistanceFrom(model_, pixel);
    if (distance >= farthest_) return 0;
    // The distance is below farthest_ here, so the closeness is 1 to 4096 and the table index
    // stays within 0 to 255. A distance of 300 out of 1200 gives 4096 - 1024 = 3072, which is
    // index 191.
    int closeness_q12 = kOneQ12 - distance * kOneQ12 / farthest_;
    if (pixel.y < dark_limit_) {
      // Dark pixels lose closeness with the cube of their brightness. With a limit of 80, y 40
      // gives 2048, whose cube in Q12 is 512, so 3072 drops to 384. At the limit the factor would
      // be 1, so the score has no jump there.
      const int light_q12 = pixel.y * kOneQ12 / dark_limit_;
      closeness_q12 = closeness_q12 * (light_q12 * (Square(light_q12) >> 12) >> 12) >> 12;
    }
    return limits_.Limit(FbSkinWeightTable[RoundShift(closeness_q12 * 255, 12)], pixel);
  }

 private:
  const SkinModel model_;
  const ChromaLimits limits_;
  const int dark_limit_;
  const int farthest_;
};

FbStatus MapFromRect(const FbImage& work, FbRect rect, Plane map, SkinModel* model) {
  if (FbStatus status = CheckWorkImage(work)) return status;
  const auto measure = IsInterleaved422(work.format) ? FbRegionMeanColorPacked : FbRegionMeanColor;
  ColorMoments moments;
  if (FbStatus status = measure(work, rect, &moments)) return status;
  const SkinModel measured = {moments.mean, FbSymEigen3Q7(moments.covariance).vectors};
  // Handed over before the map is made, so the caller has the measured model even if FbSkinMap
  // then does nothing.
  if (model) *model = measured;
  return FbSkinMap(work, measured, map);
}

}  // namespace

FbStatus FbRegionMeanColor(const FbImage& image, FbRect rect, ColorMoments* moments) {
  const bool planar = IsRetouchFormat(image.format) && !IsInterleaved422(image.format);
  return planar ? MeasureMoments(image, rect, moments) : kFbUnsupportedMaskFormat;
}

FbStatus FbRegionMeanColorPacked(const FbImage& image, FbRect rect, ColorMoments* moments) {
  return IsInterleaved422(image.format) ? MeasureMoments(image, rect, moments) : kFbBadArgument;
}

FbStatus FbSkinMap(const FbImage& work, const SkinModel& model, Plane map) {
  if (FbStatus status = CheckWorkImage(work)) return status;
  if (IsEmpty(map.bounds())) return kFbBadArgument;
  const YccView view = YccView::Of(work);
  // The bands' farthest distances meet in any order: the largest is the same.
  std::atomic<int> farthest = 0;
  FbRunRowJobs(work.height, RowsPerJob(work.width, kPixelsPerJob), [&](int first, int end, int) {
    int band_farthest = 0;
    ForEachPixel(view, {0, first, work.width, end - first}, [&](Ycc pixel) {
      band_farthest = std::max(band_farthest, DistanceFrom(model, pixel));
    });
    // Raises the shared maximum without a lock. A failed exchange reloads `seen`, and the loop
    // ends once another band has stored a value at least as large.
    for (int seen = farthest; seen < band_farthest;) {
      if (farthest.compare_exchange_weak(seen, band_farthest)) break;
    }
  });
  // SkinScore divides by this distance, so zero has to stop here, before any of the map is
  // written.
  if (farthest == 0) return kFbNothingDone;

  const SkinScore score(model, farthest);
  // Rounding down keeps each sample inside `work`. From 320 columns to 128 the step is 2.5, or
  // 163840; map column 3 reads column 7, or column 6 in a packed format, where the mask clears the
  // lowest bit.
  const int64_t step_x_q16 = int64_t{work.width} * kOneQ16 / map.width;
  const int64_t step_y_q16 = int64_t{work.height} * kOneQ16 / map.height;
  const int column_mask =
      IsInterleaved422(work.format) ? ~1 : ~0;  // a pair's first pixel stands for it
  FbRunRowJobs(map.height, RowsPerJob(map.width, kPixelsPerJob), [&](int first, int end, int) {
    for (int j = first; j < end; ++j) {
      uint8_t* row = map.Row(j);
      const int y = int(j * step_y_q16 >> 16);
      for (int i = 0; i < map.width; ++i) {
        row[i] = score(NearestPixel(view, int(i * step_x_q16 >> 16) & column_mask, y));
      }
    }
  });
  return kFbOk;
}

FbStatus FbSkinMapFromRegion(const FbImage& work, Plane map, SkinModel* model) {
  return MapFromRect(work, {0, 0, work.width, work.height}, map, model);
}

FbStatus FbSkinMapFromFace(const FbImage& work, const FbFace* face, Size face_space, Plane map,
                           SkinModel* model) {
  if (!face) {
    if (model) *model = kTypicalSkin;
    return FbSkinMap(work, kTypicalSkin, map);
  }
  // The rectangle goes into the coordinates of `work` before it is shrunk: 120 by 150 there gives
  // offsets of -20 and -15. It limits only what is measured; the map still covers all of `work`.
  const FbRect rect = ScaleQ10::Between(face_space, {work.width, work.height})(face->rect);
  const EdgeOffsets inset = EdgeOffsets::Grow(-rect.width / 6, -rect.height / 10);
  return MapFromRect(work, FbOffsetClipRect(rect, inset, work.width, work.height), map, model);
}

}  // namespace vxcam::beauty
