// A burst that owns its pictures and is merged through the C interface.
#pragma once

#include <cmath>

#include "engines/superphoto/runtime/transform.h"
#include "tests/support/scenes.h"
#include "vxcam/superphoto_merge.h"

namespace vxcam::test {

using superphoto::Transform;
using superphoto::TransformGrid;
using superphoto::UniformGrid;

// The turn is a fraction of the scale, not an angle: scale 0.9 and turn 0.02 give off-diagonals of
// -0.018 and 0.018.
inline Transform Similarity(float scale, float x, float y, float turn = 0) {
  return {{scale, -turn * scale, x, turn * scale, scale, y, 0, 0, 1}};
}

// Every cell a little different, so that a pixel shows which cell it came from.
inline TransformGrid ShakenGrid(float scale, float shift, Random& random) {
  const auto up_to = [&](float limit) { return limit * float(2 * random.Unit() - 1); };
  TransformGrid grid;
  for (Transform& cell : grid) {
    // A braced list is evaluated from left to right, so the draws keep one order. As arguments of
    // a call their order would be unspecified.
    const float values[] = {up_to(0.004f), up_to(3), up_to(3), up_to(0.02f)};
    cell = Similarity(scale * (1 + values[0]), shift + values[1], shift + values[2], values[3]);
  }
  return grid;
}

// Views the test's planes as a list of C records.
class Records {
 public:
  explicit Records(const std::vector<TestPlane>& planes, TestPlane* output = nullptr) {
    for (const TestPlane& plane : planes) Add(plane);
    if (output) Add(*output);
    // Runs after the last Add, since a growing vector would leave earlier pointers dangling. The
    // records only point into the planes, which must outlive them.
    for (_VDGrayImage& record : records_) pointers_.push_back(&record);
  }

  // A list that holds nothing but the output counts as absent, which is how an unpaired burst
  // passes null for its second list.
  const _VDGrayImage* list() const { return records_.size() > 1 ? records_.data() : nullptr; }
  _VDGrayImage* const* pointers() const { return pointers_.empty() ? nullptr : pointers_.data(); }

 private:
  void Add(const TestPlane& plane) {
    records_.push_back({plane.width(), plane.height(), const_cast<uint8_t*>(plane.data())});
  }

  std::vector<_VDGrayImage> records_;
  std::vector<_VDGrayImage*> pointers_;
};

// Both lists share the weights, the transforms and the frame count, which is taken from the first
// list.
struct Burst {
  static constexpr uint8_t kUnwritten = 0xee;

  int count() const { return int(frames[0].size()); }
  bool paired() const { return !frames[1].empty(); }

  // The output of each list.
  std::array<TestPlane, 2> Merge(int threads = 1) const {
    // The second output exists for unpaired bursts too and then keeps kUnwritten throughout.
    std::array outputs = {TestPlane(width, height, kUnwritten),
                          TestPlane(width, height, kUnwritten)};
    const auto table = [&](int i) { return tables[i].empty() ? nullptr : tables[i].data(); };
    const std::vector<TransformGrid> inverse(count(), UniformGrid(Similarity(inverse_scale, 0, 0)));
    // The Records are temporaries that live until the end of this expression, so their pointers
    // hold during the call.
    EXPECT_EQ(vdWarpMergePlanes(Records(frames[0], &outputs[0]).list(),
                                Records(frames[1], &outputs[1]).list(), Records(weights).pointers(),
                                inverse[0][0].m, grids[0][0].m, rect.x0, rect.x1, rect.y0, rect.y1,
                                count(), table(0), table(1), cell_grid, threads, mode, upscale),
              0);
    return outputs;
  }

  int mode = 1;
  int width = 0;
  int height = 0;
  int cell_grid = 1;
  bool upscale = false;
  float inverse_scale = 1;
  // ModelMerge reads this only with a cell_grid of 0 and a mode other than 2.
  _VDRect rect = {};
  std::vector<TestPlane> frames[2];
  std::vector<TestPlane> weights;
  std::vector<TransformGrid> grids;
  std::vector<uint8_t> tables[2];
};

}  // namespace vxcam::test
