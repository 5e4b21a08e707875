/*
 * Scales gray planes row by row in Q16 positions, and curves in Q10 positions. For planes, an Axis
 * per direction separates the outputs that blend two neighbours from those at the end that repeat
 * the last one. Each output row reads only the source and writes only itself, so bands can run in
 * parallel; the two planes must not overlap.
 */
#include "engines/beauty/image/linear_resize.h"

#include "engines/beauty/image/jobs.h"
#include "engines/common/bands.h"
#include "engines/common/numeric.h"

namespace vxcam::beauty {
namespace {

// Bands by whether a crew takes them or each starts a thread.
constexpr int kSamplesPerCrewJob = 1 << 15;
constexpr int kSamplesPerJob = 1 << 18;

// From 4 samples to 8, the step is 0.5 and `interior` is 6: output 5 lies at 2.5, while output 6
// would lie at 3 and have no right neighbour. Both divisions truncate, which keeps column + 1
// inside the source.
struct Axis {
  Axis(int64_t source, int64_t destination)
      : step_q16((source << 16) / destination),
        interior(int(((destination << 16) / source * (source - 1)) >> 16)) {}

  int64_t step_q16;
  int interior;  // the destination samples that lie between two source samples
};

int Lerp(int from, int to, int fraction_q16) { return from + (((to - from) * fraction_q16) >> 16); }

// The vertical blends are made once for all the outputs between two source columns.
void InterpolateRow(const uint8_t* upper, const uint8_t* lower, int fraction_y, Axis columns,
                    uint8_t* __restrict out) {
  // When shrinking, a step of one or more ends the inner loop after a single output. The cap
  // changes nothing there and keeps the sum within an int.
  const int step = int(std::min<int64_t>(columns.step_q16, kOneQ16));
  for (int x = 0; x < columns.interior;) {
    const int64_t position = x * columns.step_q16;
    const int column = int(position >> 16);
    const int left = Lerp(upper[column], lower[column], fraction_y);
    const int right = Lerp(upper[column + 1], lower[column + 1], fraction_y);
    for (int fraction = int(position & 0xffff); fraction < kOneQ16 && x < columns.interior;
         fraction += step) {
      out[x++] = uint8_t(Lerp(left, right, fraction));
    }
  }
}

void ResizeRow(ConstPlane source, Axis columns, Axis rows, int y, Plane destination) {
  const bool between_rows = y < rows.interior;
  const int64_t position = y * rows.step_q16;
  const uint8_t* upper = source.Row(between_rows ? int(position >> 16) : source.height - 1);
  const uint8_t* lower = between_rows ? upper + source.stride : upper;
  const int fraction = int(position & 0xffff);
  uint8_t* out = destination.Row(y);
  InterpolateRow(upper, lower, fraction, columns, out);
  // With no interior columns, as for an output one column wide, the fill makes the whole row: from
  // the first source column between two rows, from the last column below them.
  const int edge = between_rows && columns.interior == 0 ? 0 : source.width - 1;
  std::fill(out + columns.interior, out + destination.width,
            uint8_t(Lerp(upper[edge], lower[edge], fraction)));
}

void ShrinkCurve(std::span<const int32_t> source, std::span<int32_t> destination) {
  const int64_t count = std::ssize(source);
  // From 8 values to 3, the step is 2730 / 1024, and the entries taken are 0, 3 and 5.
  const int64_t step_q10 = count * kOneQ10 / std::ssize(destination);
  for (int i = 0; i < std::ssize(destination); ++i) {
    destination[i] = source[size_t(std::min(RoundShift(i * step_q10, 10), count - 1))];
  }
}

void StretchCurve(std::span<const int32_t> source, std::span<int32_t> destination) {
  const int64_t spacing_q10 = int64_t{kOneQ10} * std::ssize(destination) / std::ssize(source);
  int from = 0;
  for (int k = 1; k < std::ssize(source); ++k) {
    // The destination is longer, so the spacing is at least 1 and `to` exceeds `from`: the
    // division below is never by zero. Stretching 0, 30, 60 to seven entries ends the segments at
    // 3 and 5 and gives 0, 10, 20, 30, 45, 60, 60.
    const int to = int(DivideRoundingUp(k * spacing_q10, kOneQ10));
    const int64_t rise = int64_t{source[k]} - source[k - 1];
    for (int i = from; i < to; ++i) {
      destination[i] = int32_t(source[k - 1] + (i - from) * rise / (to - from));
    }
    from = to;
  }
  std::ranges::fill(destination.subspan(from), source.back());
}

}  // namespace

void FbResizeGrayBilinear(ConstPlane source, Plane destination) {
  // The axes divide by both sizes.
  if (IsEmpty(source.bounds()) || IsEmpty(destination.bounds())) return;
  const Axis columns(source.width, destination.width);
  const Axis rows(source.height, destination.height);
  const int samples = HandsBandsToCrew() ? kSamplesPerCrewJob : kSamplesPerJob;
  FbRunRowJobs(destination.height, RowsPerJob(destination.width, samples),
               [&](int first, int end, int) {
                 for (int y = first; y < end; ++y) ResizeRow(source, columns, rows, y, destination);
               });
}

void FbResampleCurve(std::span<const int32_t> source, std::span<int32_t> destination) {
  // Comes first because the branches below divide by these sizes. Equal sizes go to ShrinkCurve,
  // whose step is then exactly 1, a plain copy.
  if (source.empty() || destination.empty()) {
    std::ranges::fill(destination, 0);
  } else if (source.size() >= destination.size()) {
    ShrinkCurve(source, destination);
  } else {
    StretchCurve(source, destination);
  }
}

}  // namespace vxcam::beauty
