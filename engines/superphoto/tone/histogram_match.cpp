/*
 * Builds tone tables by finding the levels of percentiles 1 to 99 in two histograms and drawing
 * straight lines through the pairs. MatchPercentiles yields the pairs in rising order, which the
 * tie grouping and the line drawing depend on. The 8-bit table resolves shared inputs before the
 * lines are drawn; the 16-bit one skips that and replaces its upper part by a single line.
 * Equalisation is the same match against a flat histogram.
 */
#include "engines/superphoto/tone/histogram_match.h"

#include "engines/common/numeric.h"

namespace vxcam::superphoto {
namespace {

// The levels at which one percentile lies in the two histograms.
struct Match {
  int in;
  int out;
};
using Matches = std::array<Match, 99>;

// The running count must exceed the share: for 200 samples and 50 percent, the level is the first
// with more than 100 at or below it. An empty histogram gives 255.
int PercentileLevel(const Histogram& histogram, int count, int percent) {
  return std::min(FirstBinPassing(histogram, SaturateCast(count * 0.01 * percent)), 255);
}

Matches MatchPercentiles(const Histogram& source, const Histogram& target, int source_count,
                         int target_count) {
  Matches matches;
  for (int percent = 1; Match & match : matches) {
    match = {PercentileLevel(source, source_count, percent),
             PercentileLevel(target, target_count, percent)};
    ++percent;
  }
  return matches;
}

// Matches that share an input get their mean output; those at the very top get their lowest.
void ResolveTies(Matches& matches) {
  for (auto first = matches.begin(), end = first; first != matches.end(); first = end) {
    int sum = 0;
    for (; end != matches.end() && end->in == first->in; ++end) sum += end->out;
    const int out = end == matches.end() ? first->out : sum / int(end - first);
    for (Match& match : std::span(first, end)) match.out = out;
  }
}

template <typename Table>
void DrawLine(Match from, double slope, int last, Table& table) {
  double level = from.out;
  for (int x = from.in; x <= last; ++x, level += slope) table[x] = SaturateCast<uint8_t>(level);
}

double Slope(Match from, Match to) {
  return to.in == from.in ? 0 : double(to.out - from.out) / (to.in - from.in);
}

void ExtendFromShadows(const Matches& matches, std::array<uint16_t, 256>& table) {
  constexpr int kHighestStart = 18, kLowestStart = 5, kNearlyWhite = 250;
  constexpr float kSteepest = 2;
  int k = kHighestStart;
  while (k >= kLowestStart && matches[k].out >= kNearlyWhite) --k;
  if (k < kLowestStart) return;

  const Match a = matches[k - 2], b = matches[k - 1], start = matches[k];
  float slope = kSteepest;
  // Each quotient is a whole number, and half their sum is the mean slope: from (10, 20) over (12,
  // 23) to (14, 27) they are 1 and 2, giving 1.5. A shared input would divide by zero, so the
  // steepest slope is kept.
  if (a.in != b.in && b.in != start.in) {
    const int steps = (b.out - a.out) / (b.in - a.in) + (start.out - b.out) / (start.in - b.in);
    slope = std::min(0.5f * float(steps), kSteepest);
  }
  for (int x = start.in; x < 256; ++x)
    table[x] = SaturateCast<uint16_t>(float(start.out) + slope * float(x - start.in));
}

// Straight lines from the origin through the matches, the last one going on to level 255. It stops
// at the first match whose input is `final_input`.
template <typename T>
std::array<T, 256> JoinMatches(const Matches& matches, int final_input) {
  // Left unset at first: each line starts on the entry where the one before ended, so together
  // they cover 0 to 255. That holds only if `final_input` is 255 or a level no match has.
  std::array<T, 256> table;
  Match anchor{0, 0};
  double slope = 0;
  for (const Match match : matches) {
    slope = Slope(anchor, match);
    DrawLine(anchor, slope, match.in, table);
    if (match.in == final_input) return table;
    anchor = match;
  }
  DrawLine(anchor, slope, 255, table);
  return table;
}

}  // namespace

Lut vdHistogramMatchLut(const Histogram& source, const Histogram& target, int source_count,
                        int target_count, TopLevels top) {
  Matches matches = MatchPercentiles(source, target, source_count, target_count);
  ResolveTies(matches);
  Lut lut = JoinMatches<uint8_t>(matches, 255);
  if (top == TopLevels::kWhite) std::fill(lut.begin() + 251, lut.end(), 255);
  return lut;
}

std::array<uint16_t, 256> vdHistogramMatchLut16(const Histogram& source, const Histogram& target,
                                                int source_count, int target_count) {
  constexpr int kNever = -1;
  const Matches matches = MatchPercentiles(source, target, source_count, target_count);
  auto table = JoinMatches<uint16_t>(matches, kNever);
  ExtendFromShadows(matches, table);
  return table;
}

Lut vdEqualizationLut(int count, const Histogram& histogram) {
  Histogram flat;
  // The division drops the remainder, so the flat histogram's own sum is passed as its count: 1000
  // samples give 256 bins of 3, or 768.
  flat.fill(count / 256);
  return vdHistogramMatchLut(histogram, flat, SampleCount(histogram), SampleCount(flat),
                             TopLevels::kMatched);
}

Lut vdBuildEqualizationLut(int level, ConstPlane plane) {
  // An even share is 1 / 256, about 0.0039. Level 0 cuts bins to about 0.0017, which flattens a
  // large histogram and keeps the table near the diagonal; level 100 allows about 0.0097.
  const float fraction = 0.001666667f + float(std::clamp(level, 0, 100)) * 8.0000005e-5f;
  Histogram histogram;
  const int count = vdGetLimitedHistogram(plane, fraction, histogram);
  return vdEqualizationLut(count, histogram);
}

}  // namespace vxcam::superphoto
