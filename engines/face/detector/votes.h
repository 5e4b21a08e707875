// Adds up the scores of neighbouring windows.
#pragma once

#include "vxcam/fb_types.h"

namespace vxcam::face {

// Windows that did not pass, or only just, count for nothing.
struct WindowVotes {
  void Add(int score, int x, int y, int side) {
    if (score <= 0) return;
    sum += score;
    ++count;
    if (score <= best_score) return;
    best_score = score;
    best = {x, y, side, side};
  }

  int sum = 0;
  int count = 0;
  int best_score = 0;
  FbRect best = {};  // the first of the highest
};

inline constexpr FbPoint kDiagonals[] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

}  // namespace vxcam::face
