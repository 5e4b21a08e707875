// The image features of the weak learners, in each of the square's eight orientations.
#pragma once

#include <array>
#include <cstdint>

#include "engines/face/detector/cascade/window.h"

namespace vxcam::face {

// Types 0 to 8 are census features: a 3 x 3 grid of unit cells without the cell of that number.
// The others weigh neighbouring rectangles against each other.
enum FdFeatureType : uint8_t {
  kFirstCensus = 0,
  kLastCensus = 8,
  kEdgeAcross,  // +1 -1
  kEdgeDown,
  kLineAcross,  // +1 -2 +1
  kLineDown,
  kCheckerboard,    // +1 -1 over -1 +1
  kCentreSurround,  // 3 x 3 of +1 around -8
  kWideLineAcross,  // +1 -1 -1 +1
  kWideLineDown,
  kFeatureTypeCount
};

// A grid of cells of w x h model units; (x, y) is the lower right corner of its first cell.
struct FdFeature {
  uint8_t type;
  uint8_t x;
  uint8_t y;
  uint8_t w;
  uint8_t h;
  uint8_t shift;  // rectangles: the bins span 2^shift standard deviations either way

  bool operator==(const FdFeature&) const = default;
};

constexpr bool IsCensus(int type) { return type <= kLastCensus; }
constexpr int BinCount(int type) { return IsCensus(type) ? 256 : 64; }

struct FdGridSize {
  int across;
  int down;
};

constexpr FdGridSize GridSize(int type) {
  constexpr FdGridSize kRectangles[] = {{2, 1}, {1, 2}, {3, 1}, {1, 3},
                                        {2, 2}, {3, 3}, {4, 1}, {1, 4}};
  return IsCensus(type) ? FdGridSize{3, 3} : kRectangles[type - kEdgeAcross];
}

// The evaluators check nothing, so every feature of a model must pass this.
constexpr bool FitsWindow(FdFeature feature, int window_size) {
  const auto [across, down] = GridSize(feature.type);
  return feature.x >= feature.w && feature.x + (across - 1) * feature.w <= window_size &&
         feature.y >= feature.h && feature.y + (down - 1) * feature.h <= window_size;
}

// How a model is laid on a window. Each bit says what is done to the model, mirrors first.
enum FdOrientation : uint8_t {
  kIdentity = 0,
  kMirrorX = 1,
  kMirrorY = 2,
  kTranspose = 4,
  kHalfTurn = kMirrorX | kMirrorY,
  kClockwise = kMirrorY | kTranspose,
  kAnticlockwise = kMirrorX | kTranspose,
  kAntiTranspose = kMirrorX | kMirrorY | kTranspose,
};
inline constexpr int kOrientationCount = 8;

// Gives the feature's bin, below BinCount(type): the index into a learner's response table.
using FdFeatureEvaluator = int (*)(const FdWindow&, const FdFeature&);

// The evaluators of one orientation, by feature type, for single features; a cascade inlines them.
using FdKernelGroup = std::array<FdFeatureEvaluator, kFeatureTypeCount>;
extern const std::array<FdKernelGroup, kOrientationCount> kKernelGroups;

}  // namespace vxcam::face
