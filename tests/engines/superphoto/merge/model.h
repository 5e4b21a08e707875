// The merges in plain arithmetic: one thread, one pixel at a time, later cells over earlier ones.
#pragma once

#include "tests/engines/superphoto/merge/burst.h"

namespace vxcam::test {

struct Position {
  float x;
  float y;
};

// The positions of every frame along one row of a cell.
class Walker {
 public:
  struct Options {
    int pace = 1;
    float offset = 0;
    bool divide = false;
    bool wide = false;
    bool shift_first[2] = {};
  };

  Walker(const std::vector<TransformGrid>& grids, int cell, int xs, int xe, int y, Options options);

  Position At(int frame) const { return {values_[2 * frame], values_[2 * frame + 1]}; }
  float ColumnStep(int frame) const { return float(steps_[2 * frame]) / float(pace_); }
  void HoldLastY(bool one_step_in);
  void UnwarpLast(int x, int y);
  void Advance();

 private:
  int pace_;
  std::vector<float> values_;
  std::vector<double> steps_;
};

// Upper left, upper right, lower left, lower right.
int FixedPointBlend(std::array<int, 4> corners, float fx, float fy);

// Columns xs to xe and rows ys to ye of a cell, before any rounding.
_VDRect CellOf(int cell, int width, int height);

std::array<TestPlane, 2> ModelMerge(const Burst& burst);

}  // namespace vxcam::test
