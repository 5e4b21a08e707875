// Which window sizes are searched in a picture, and how densely.
#pragma once

#include <array>
#include <span>

#include "engines/common/rect.h"
#include "engines/face/detector/settings.h"

namespace vxcam::face {

// A grid of windows is laid at the first scale; the next smaller one only adds to their scores.
struct ScalePair {
  int window_size;  // model units
  int first;        // Q10 pixels per unit
  int second;
  int work = 0;  // for progress reports: its windows, in multiples of the first pair's
};

// From the largest faces to the smallest, about 10 % apart.
class ScaleList {
 public:
  ScaleList() = default;
  ScaleList(const Settings& settings, int width, int height);

  std::span<ScalePair> pairs() { return std::span(pairs_).first(count_); }

  // The limits that are in effect for this picture.
  uint32_t min_face_size() const { return min_face_size_; }
  uint32_t max_face_size() const { return max_face_size_; }

 private:
  void AddGrowing(int window_size, uint32_t smallest, int growth_q10, int last_scale_q10);
  void AddSmallFaces();

  std::array<ScalePair, 50> pairs_ = {};
  int count_ = 0;
  uint32_t min_face_size_ = 0;
  uint32_t max_face_size_ = 0;
};

// Pictures whose longer side is below this get finer steps and a bonus on their scores.
inline constexpr int kSmallFrameSide = 120;

// The least distances between windows, in pixels.
struct ScanSteps {
  static ScanSteps For(const Settings& settings, int longer_side);

  int coarse = 0;
  int fine = 0;    // where skin is scarce
  int scan = 0;    // in effect; video varies it
  int refine = 0;  // around a tracked face
};

// The distance from a window to the neighbours that are scored with it.
FbPoint HalfMargin(const Variant& variant, int side);

// The window origins of one size in a region: from `start` to before `end`.
struct WindowGrid {
  WindowGrid(const Variant& variant, FbRect region, int side, int least_step);

  int windows() const { return columns * rows; }

  FbPoint margin;
  FbPoint step;
  FbPoint start;
  FbPoint end;
  int columns;
  int rows;
};

int FdCountWindows(const Variant& variant, int step, const ScalePair& pair, FbRect region);

}  // namespace vxcam::face
