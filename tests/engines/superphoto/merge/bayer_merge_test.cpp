/*
 * Checks the two Bayer merge calls, one fed with raw mosaics and one with RGB frames, against
 * plain arithmetic and against scenes whose result is known. StackOf makes the frames, maps and
 * transforms, Stack::Merge hands them to the library, and ModelStack computes the same output cell
 * by cell through ModelRow and ModelSample. The last frame is the reference in all of them. Output
 * starts as kUnwritten, so pixels that a merge skips can be told from merged ones.
 */
#include "tests/engines/superphoto/merge/model.h"
#include "tests/support/log_recorder.h"

namespace vxcam::test {
namespace {

using Mosaic = TestPlaneOf<uint16_t>;

enum class Kind { kInterpolated, kQuads, kRgb };

struct Stack {
  static constexpr uint16_t kUnwritten = 0xeeee;

  int count() const { return int(frames.size()); }
  // RGB frames are stored as planes three samples wide per pixel, so the width in pixels is a
  // third of the plane's.
  int frame_width() const { return frames[0].width() / (kind == Kind::kRgb ? 3 : 1); }

  // Expects a return value of 0 from each call, including the jobs that write nothing.
  Mosaic Merge(int threads = 1, int grid_size = 4) {
    Mosaic output(width, height, kUnwritten);
    std::vector<_VDBayerImage> mosaics;
    std::vector<_VDRGBImage> images;
    std::vector<_VDRGBImage*> pointers;
    for (Mosaic& frame : frames) {
      mosaics.push_back({frame.width(), frame.height(), 1, frame.data()});
      images.push_back({frame_width(), frame.height(), frame.width(), VD_RGB_48, frame.data()});
    }
    // Pointers are taken only once the vector has stopped growing, because push_back may move the
    // records.
    for (_VDRGBImage& image : images) pointers.push_back(&image);
    // The raw call gets no separate output argument: the output is the record after the last
    // frame. The RGB call takes the same record by itself.
    mosaics.push_back({width, height, 1, output.data()});
    const Records maps(weights);
    EXPECT_EQ(kind == Kind::kRgb
                  ? warpAllAndMapRGB2Bayer(pointers.data(), frame_width(), &mosaics.back(),
                                           maps.pointers(), nullptr, grids[0][0].m, 0, 0, 0, 0,
                                           count(), nullptr, threads, grid_size, 1)
                  : warpAllAndMapRawBayer(mosaics.data(), maps.pointers(), nullptr, grids[0][0].m,
                                          0, 0, 0, 0, count(), nullptr, threads, grid_size,
                                          kind == Kind::kInterpolated),
              0);
    return output;
  }

  Kind kind;
  int width;
  int height;
  std::vector<Mosaic> frames;
  std::vector<TestPlane> weights;
  std::vector<TransformGrid> grids;
};

template <typename Sample>
Stack StackOf(Kind kind, int count, FbPoint output, FbPoint size, Sample sample) {
  Stack stack = {kind, output.x, output.y};
  for (int k = 0; k < count; ++k) {
    const int channels = kind == Kind::kRgb ? 3 : 1;
    stack.frames.push_back(Mosaic::Generate(size.x * channels, size.y, [&](int x, int y) {
      // The channel at each site by row and column: even rows go 1, 0 and odd rows 2, 1. A mosaic
      // sample asks for its site's channel, an RGB sample for its place in the pixel.
      constexpr int kColours[2][2] = {{1, 0}, {2, 1}};
      return sample(k, x / channels, y, channels == 3 ? x % 3 : kColours[y & 1][x & 1]);
    }));
    // One map element for every 4 pixels and one more: 40 by 24 gives 11 by 7, and ModelRow's 10 /
    // 40 leads back to a quarter.
    stack.weights.emplace_back(size.x / 4 + 1, size.y / 4 + 1);
    stack.grids.push_back(UniformGrid(Transform::Identity()));
  }
  return stack;
}

// Site (x, y) of the output from one frame, for positions well inside it.
int ModelSample(Kind kind, const Mosaic& f, Position p, int x, int y, float du, float dv) {
  const int dx = x & 1, dy = y & 1;
  // Rounds to the nearest even position and then adds the site's own offset, so the colour is
  // kept: 4.6 reads from 4 and 5.0 from 6.
  if (kind == Kind::kQuads) return f.At((int(p.x + 1.0) & ~1) + dx, (int(p.y + 1.0) & ~1) + dy);
  if (kind == Kind::kRgb) {
    const int c = int(p.x) * 3 + (dx == dy ? 1 : 2 * dy), r = int(p.y);
    return FixedPointBlend({f.At(c, r), f.At(c + 3, r), f.At(c, r + 1), f.At(c + 3, r + 1)},
                           p.x - int(p.x), p.y - r);
  }
  const float a = dx ? p.x + du : p.x, b = dy ? p.y + dv : p.y;
  if (dx == dy) {
    // Channel 1 lies on a lattice turned by 45 degrees, so the blend runs along its diagonals. For
    // a = 5.5 and b = 4, along is 4.75 and down -0.75, which gives i = 4, j = -1 and the corners
    // (5,3), (6,4), (4,4) and (5,5). Adding 10000 before the cast rounds negative values down
    // instead of towards zero.
    const float along = (a + b) / 2, down = (b - a) / 2;
    const int i = int(along), j = int(down + 10000.0) - 10000, c = i - j, r = i + j;
    return FixedPointBlend({f.At(c, r), f.At(c + 1, r + 1), f.At(c - 1, r + 1), f.At(c, r + 2)},
                           along - i, down - j);
  }
  // The other channels repeat every second site. The start is the last index up to the position
  // with the site's parity: 6.5 in an odd column starts at 5, and the fraction is 1.5 / 2.
  const int c = int(a) - (int(a) % 2 != dx), r = int(b) - (int(b) % 2 != dy);
  return FixedPointBlend({f.At(c, r), f.At(c + 2, r), f.At(c, r + 2), f.At(c + 2, r + 2)},
                         (a - c) / 2, (b - r) / 2);
}

void ModelRow(const Stack& s, int cell, _VDRect r, int y, Mosaic& output) {
  const int last = s.count() - 1, block = s.kind == Kind::kRgb ? 1 : 2;
  // Only the interpolated kind merges the reference as well; the others stop before it, so a stack
  // of one gives totals of 0 and a black output.
  const bool all = s.kind == Kind::kInterpolated;
  const float columns = s.weights[0].width() - 1, width = s.frame_width();
  // The two forms can differ in the last bit, which place() may turn into another map element.
  const float scale = block == 1 ? columns * (1 / width) : columns / width;
  const auto place = [&](float u) { return int(scale * float(int(u + 0.5))); };
  Walker w(s.grids, cell, r.x0, r.x1, y, {.pace = block});
  const Position first = w.At(last);
  for (int x = r.x0; x <= r.x1; x += block, w.Advance()) {
    for (int i = 0; i < block * block; ++i) {
      const int site_x = x + i % 2, site_y = y + i / 2;
      int sum = 0, total = 0;
      for (int k = 0; k < last + all; ++k) {
        // Outside the interpolated kind the map is read at the row's first position, so one byte
        // per frame weighs the whole row of a cell.
        const int byte = s.weights[k].At(place(all ? w.At(last).x : first.x), place(first.y));
        const int weight = k == last ? 5 : 5 - std::min(byte, 5);
        total += weight;
        sum += weight * ModelSample(s.kind, s.frames[k], w.At(k), site_x, site_y, w.ColumnStep(k),
                                    s.grids[last][cell][4]);
      }
      // A 2 by 2 block can hang over the edge of an output with an odd width or height.
      if (output.view().Contains(site_x, site_y))
        output.At(site_x, site_y) = total ? uint16_t(float(sum) / float(total)) : 0;
    }
  }
}

Mosaic ModelStack(const Stack& s) {
  Mosaic output(s.width, s.height, Stack::kUnwritten);
  for (int cell = 0; cell < 16; ++cell) {
    _VDRect r = CellOf(cell, s.width, s.height);
    // Cells start on an even column, and those of the last column start 2 earlier if they end on
    // an even one. At width 37 cell 3 goes from 27 to 24 and overwrites the end of cell 2, so the
    // order of the cells matters.
    r.x0 = (r.x0 & ~1) - (cell % 4 == 3 && r.x1 % 2 == 0 ? 2 : 0);
    for (int y = r.y0 & ~1; y <= r.y1; y += s.kind == Kind::kRgb ? 1 : 2)
      ModelRow(s, cell, r, y, output);
  }
  return output;
}

constexpr Kind kKinds[] = {Kind::kInterpolated, Kind::kQuads, Kind::kRgb};

TEST(BayerMerge, MatchesPlainArithmetic) {
  constexpr struct {
    int count;
    FbPoint size;
  } kCases[] = {{1, {40, 24}}, {2, {38, 22}}, {4, {37, 23}}, {10, {64, 16}}, {2, {4200, 4}}};
  Random random(1);
  for (const Kind kind : kKinds) {
    for (const auto [count, size] : kCases) {
      Stack stack = StackOf(kind, count, size, {size.x + 20, size.y + 20},
                            [&](int, int, int, int) { return random.Next(); });
      for (int k = 0; k < count; ++k) {
        const TestPlane& map = stack.weights[k];
        stack.weights[k] = RandomPlane(map.width(), map.height(), random.Next(), 0, 6);
        stack.grids[k] = ShakenGrid(0.9f, 8, random);
        // Keeps the drift down a row below one line at each width. At 4200 columns a turn of 0.018
        // would drift 75 rows, far outside a frame of 24, and ModelSample does not clamp.
        for (Transform& cell : stack.grids[k]) cell(1, 0) *= 40 / float(size.x);
      }
      EXPECT_TRUE(stack.Merge(1 + count) == ModelStack(stack)) << int(kind) << " " << size.x;
    }
  }
}

TEST(BayerMerge, SitesKeepTheirColourWhereverThePositionsGo) {
  constexpr float kWild[] = {NAN, INFINITY, -3e9f, 700, -1, 0.3f};
  const auto colour = [](int, int, int, int channel) { return 100 + 400 * channel; };
  Random random(2);
  for (const Kind kind : kKinds) {
    for (const FbPoint size : {FbPoint{40, 24}, FbPoint{37, 23}, FbPoint{2, 2}}) {
      Stack stack = StackOf(kind, 4, {45, 27}, size, colour);
      for (int k = 1; k < 4; ++k) stack.grids[k] = ShakenGrid(1, 0, random);
      for (Transform& cell : stack.grids[1])
        cell[random.Between(0, 5)] = kWild[random.Between(0, 5)];
      stack.grids[3][5][4] = NAN;
      // Each channel is one flat value, 100, 500 or 900, so a sample taken from a site of another
      // colour shows. The expected output is simply a mosaic of the output's size.
      EXPECT_TRUE(stack.Merge(4) == StackOf(Kind::kQuads, 1, {}, {45, 27}, colour).frames[0])
          << int(kind) << " " << size.x;
    }
  }
}

TEST(BayerMerge, ShiftedRampsMergeBackToTheScene) {
  constexpr Position kShifts[] = {{0.3f, -0.6f}, {-1.5f, 0.8f}, {1.1f, 1.4f}, {0, 0}};
  const auto scene = [&](int k, int x, int y, int channel) {
    // A frame moved by its shift shows the same ramp, so all four agree at the transformed
    // positions. Rounding the samples is what needs the tolerance of 1.
    return std::lround(100 + 300 * channel + 3 * (x - kShifts[k].x) + 2 * (y - kShifts[k].y));
  };
  Stack stack = StackOf(Kind::kInterpolated, 4, {48, 32}, {48, 32}, scene);
  for (int k = 0; k < 4; ++k)
    stack.grids[k] = UniformGrid(Similarity(1, kShifts[k].x, kShifts[k].y));
  const Mosaic merged = stack.Merge();
  for (int y = 4; y < 28; ++y) {
    for (int x = 4; x < 44; ++x) ASSERT_NEAR(merged.At(x, y), stack.frames[3].At(x, y), 1);
  }
}

TEST(BayerMerge, UnsupportedJobsWriteNothing) {
  const LogRecorder log;
  const auto stack = [](int count) {
    return StackOf(Kind::kInterpolated, count, {8, 8}, {8, 8},
                   [](int, int, int, int) { return 1; });
  };
  const Mosaic blank(8, 8, Stack::kUnwritten);
  // A grid size of 5 and a count of 11 are both refused, and the two jobs together must log the
  // message once.
  EXPECT_TRUE(stack(2).Merge(1, 5) == blank);
  EXPECT_TRUE(stack(11).Merge() == blank);
  EXPECT_EQ(log.Count("leaves the output unwritten"), 1);
}

}  // namespace
}  // namespace vxcam::test
