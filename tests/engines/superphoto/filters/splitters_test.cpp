/*
 * Checks how rows are shared among threads, first against literal ranges and then by a sweep over
 * many part counts and heights. Ranges include both ends, and a part may be empty. Two of the
 * splitters return the rows a part reads, which overlap those of its neighbours, so the sweep
 * trims them to the stored rows before checking that they join without gap or overlap.
 */
#include "engines/superphoto/filters/splitters.h"

#include <gtest/gtest.h>

#include <vector>

#include "engines/superphoto/filters/neighbourhood.h"

namespace vxcam::superphoto {
namespace {

std::vector<int> Ends(Range (*split)(Part, int), int parts, int last) {
  std::vector<int> ends;
  for (int i = 0; i < parts; ++i) ends.push_back(split({i, parts, true}, last).last);
  return ends;
}

TEST(Splitters, GiveTheKnownShares) {
  // Shares shrink in groups of four, at about 288, 115, 46 and 31 rows.
  EXPECT_EQ(Ends(vdSplitRangeGuided, 16, 1919),
            (std::vector{286, 574, 862, 1151, 1266, 1381, 1496, 1611, 1657, 1703, 1749, 1795, 1826,
                         1857, 1888, 1919}));
  // With more parts than rows, an end that repeats the previous one marks an empty part, as does
  // -1 at the start.
  EXPECT_EQ(Ends(vdSplitRangeGuided, 16, 5),
            (std::vector{-1, 0, 1, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5}));
  EXPECT_EQ(vdSplitRangeGuided({1, 4, false}, 2), (Range{1, 1}));
  EXPECT_EQ(Ends(vdSplitRange3x3, 4, 1079), (std::vector{270, 538, 806, 1079}));
  EXPECT_EQ(vdSplitRange3x3({15, 16}, 20), (Range{15, 20}));
  EXPECT_EQ(vdSplitRangeOverlap4({1, 16}, 1080), (Range{67, 138}));
  EXPECT_EQ(vdSplitRangeOverlap4({15, 16}, 1080), (Range{1005, 1080}));
}

// A row stored twice is sharpened twice, or raced for.
TEST(Splitters, StoreEveryRowOnce) {
  const auto expect_cover = [](int parts, Range all, auto stored) {
    int next = all.first;
    for (int i = 0; i < parts; ++i) {
      const Range rows = stored(Part{i, parts, true});
      if (rows.empty()) continue;
      ASSERT_EQ(rows.first, next) << parts << " parts up to " << all.last;
      next = rows.last + 1;
    }
    // Uses size() because an empty range such as {2, -3} must leave next at 2, not at last + 1.
    ASSERT_EQ(next, all.first + all.size()) << parts << " parts up to " << all.last;
  };
  for (const int parts : {1, 3, 4, 12, 16, 28, 128}) {
    // Every height is tried up to 500, then the steps widen to keep the sweep short.
    for (int last = 0; last < 9000; last += 1 + last / 500) {
      expect_cover(parts, {0, last}, [&](Part part) { return vdSplitRangeGuided(part, last); });
      expect_cover(parts, {0, last}, [&](Part part) {
        const Range read = vdSplitRange3x3(part, last);
        return Seams{part.index > 0, read.last < last}.Stored(read);
      });
      expect_cover(parts, {2, last - 3}, [&](Part part) {
        const Range read = vdSplitRangeOverlap4(part, last);
        // Part 1 of 16 for 1080 reads rows 67 to 138 and stores 69 to 135.
        return Range{read.first + 2, read.last - 3};
      });
    }
  }
}

}  // namespace
}  // namespace vxcam::superphoto
