// Joins the areas of neighbouring faces, so that no pixel is retouched twice.
#pragma once

#include <algorithm>
#include <span>

#include "engines/common/rect.h"

namespace vxcam::beauty {

// Merges the items whose `rect` overlap or touch, until none do, and returns those that are left.
// A union keeps the other fields of its larger part; of the later one among equals.
template <typename Item>
std::span<Item> MergeTouching(std::span<Item> items) {
  const auto merge_a_pair = [&] {
    for (auto a = items.begin(); a != items.end(); ++a) {
      for (auto b = a + 1; b != items.end(); ++b) {
        if (!Touch(a->rect, b->rect)) continue;
        const auto [kept, dropped] =
            Area(a->rect) > Area(b->rect) ? std::pair(a, b) : std::pair(b, a);
        kept->rect = Union(a->rect, b->rect);
        std::move(dropped + 1, items.end(), dropped);
        return true;
      }
    }
    return false;
  };
  while (merge_a_pair()) items = items.first(items.size() - 1);
  return items;
}

}  // namespace vxcam::beauty
