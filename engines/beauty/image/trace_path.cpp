/*
 * Walks a map column by column, choosing each row from the neighbours of the row chosen just
 * before. The choice is greedy and never revised. The three public functions share the walk and
 * differ only in the comparison they pass.
 */
#include "engines/beauty/image/trace_path.h"

#include <functional>

namespace vxcam::beauty {
namespace {

// `beats(lower, upper)` says whether the path prefers the lower of two values.
template <typename Beats>
void Trace(ConstPlane map, FbPoint start, int last_column, std::span<int32_t> path, Beats beats) {
  if (IsEmpty(map.bounds())) return;
  // Starts at the upper candidate and moves down only when `beats` holds, so a strict comparison
  // keeps the upper of equals and greater_equal takes the lower. At the map's edge two rows
  // compete instead of three.
  const auto best_row = [&](int x, int near) {
    int best = std::max(near - 1, 0);
    for (int y = best + 1; y <= std::min(near + 1, map.height - 1); ++y) {
      if (beats(map.At(x, y), map.At(x, best))) best = y;
    }
    return best;
  };
  const int first = std::clamp(start.x, 0, map.width - 1);
  path[first] = std::clamp(start.y, 0, map.height - 1);
  // Both walks grow from path[first], which must be set before them. `last_column` does not limit
  // this one.
  for (int x = first - 1; x >= 0; --x) path[x] = best_row(x, path[x + 1]);
  for (int x = first + 1; x < map.width; ++x) {
    path[x] = x <= last_column ? best_row(x, path[x - 1]) : path[x - 1];
  }
}

}  // namespace

void FbTraceMinPath(ConstPlane map, FbPoint start, int last_column, std::span<int32_t> path) {
  Trace(map, start, last_column, path, std::less());
}

void FbTraceMaxPathFirst(ConstPlane map, FbPoint start, int last_column, std::span<int32_t> path) {
  Trace(map, start, last_column, path, std::greater());
}

void FbTraceMaxPathLast(ConstPlane map, FbPoint start, int last_column, std::span<int32_t> path) {
  Trace(map, start, last_column, path, std::greater_equal());
}

}  // namespace vxcam::beauty
