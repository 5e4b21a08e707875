/*
 * Cuts rows into ranges for the parts of a parallel run, either disjoint or overlapping by the
 * rows that neighbouring filter windows share. Each range depends only on the part and `last`, so
 * parts need no shared state.
 */
#include "engines/superphoto/filters/splitters.h"

#include "engines/common/numeric.h"

namespace vxcam::superphoto {
namespace {

// Where part `index` begins. The first three quarters of the parts get 2.4, 0.96 and 0.384 times
// the even share; the fourth divides what is left.
int GuidedStart(int index, int count, int last) {
  if (index == count) return last + 1;
  const int quarter = count / 4;
  const float per_part = 1.0f / float(count);
  const float shares[] = {float(last) * 2.4f * per_part, float(last) * 0.96f * per_part,
                          float(double(last) * 0.384f / count)};
  if (index < quarter) return SaturateCast(shares[0] * float(index));

  int taken = 0;
  for (const float share : shares) {
    if (index < quarter) return 1 + SaturateCast(float(taken) + share * float(index));
    taken = SaturateCast(float(taken) + share * float(quarter));
    index -= quarter;
  }
  // With 8 parts and `last` 1000, the parts begin at 0, 300, 601, 721, 841, 889, 937 and 969.
  return 1 + SaturateCast(float(taken) + per_part * 4 * float(last - taken) * float(index));
}

Range EndingAt(Part part, Range share, int last) {
  return {share.first, part.index == part.count - 1 ? last : std::min(share.last, last)};
}

}  // namespace

Range vdSplitRangeGuided(Part part, int last) {
  if (!part.queued || part.count % 4 != 0 || last < 0) return EvenShare(part, last);
  // Ending just before the next part's start leaves neither gap nor overlap.
  return {GuidedStart(part.index, part.count, last),
          GuidedStart(part.index + 1, part.count, last) - 1};
}

Range vdSplitRange3x3(Part part, int last) {
  const int step = std::max(last / part.count, 2) - 1;
  const int first = part.index * step;
  // The part before already reads through `last`, so this one is empty. Part 0 is exempt and
  // covers short planes.
  if (part.index > 0 && first >= last - 2) return {first, -1};
  return EndingAt(part, {first, first + step + 2}, last);
}

Range vdSplitRangeOverlap4(Part part, int last) {
  // For `last` 100 and 4 parts: 0 to 29, 25 to 54, 50 to 79, 75 to 100.
  const int step = last / part.count;
  const int first = part.index * step;
  return EndingAt(part, {first, first + step + 4}, last);
}

}  // namespace vxcam::superphoto
