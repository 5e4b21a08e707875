// One quicksort for every key type, with or without companions.
#include "engines/superphoto/registration/sort.h"

#include <utility>

#include "engines/superphoto/runtime/parallel.h"

namespace vxcam::superphoto {
namespace {

// Holds views, not copies, so the caller's arrays are sorted in place and must outlive the object.
template <typename Key>
class DescendingSort {
 public:
  explicit DescendingSort(std::span<Key> keys, std::span<int32_t> companion = {})
      : keys_(keys), companion_(companion) {}

  // The last index is inclusive, so an empty list gives 0 to -1.
  Range all() const { return {0, int(keys_.size()) - 1}; }

  // Returns the ranges of the larger and of the smaller keys.
  std::pair<Range, Range> Partition(Range range) const {
    // Copied by value, because the swaps may move the pivot's element.
    const Key pivot = keys_[range.first + (range.last - range.first) / 2];
    int i = range.first;
    int j = range.last;
    // The scans also stop at keys equal to the pivot, which keeps them inside the range. For 3, 1,
    // 2 the pivot is 1: it changes places with 2, leaving 3, 2 as the larger side and 1 as the
    // smaller.
    while (i <= j) {
      while (keys_[i] > pivot) ++i;
      while (keys_[j] < pivot) --j;
      if (i <= j) Swap(i++, j--);
    }
    // When the indexes cross with one element between them, it equals the pivot, is already in
    // place and belongs to neither range.
    return {{range.first, j}, {i, range.last}};
  }

  // Recursing into the shorter side keeps the stack shallow for any input.
  void Sort(Range range) const {
    while (range.size() > 1) {
      auto [shorter, longer] = Partition(range);
      if (shorter.size() > longer.size()) std::swap(shorter, longer);
      // The shorter side has at most half of the elements, so the depth grows with the logarithm
      // of the length. The loop takes the longer side.
      Sort(shorter);
      range = longer;
    }
  }
  void Sort() const { Sort(all()); }

 private:
  void Swap(int i, int j) const {
    std::swap(keys_[i], keys_[j]);
    if (!companion_.empty()) std::swap(companion_[i], companion_[j]);
  }

  std::span<Key> keys_;
  std::span<int32_t> companion_;
};

}  // namespace

void vdSortDescending(std::span<float> values) { DescendingSort(values).Sort(); }
void vdSortDescendingInt(std::span<int32_t> values) { DescendingSort(values).Sort(); }

void vdSortDescendingWithIndex(std::span<float> keys, std::span<int32_t> companion) {
  DescendingSort(keys, companion).Sort();
}

void vdSortDescendingIntWithIndex(std::span<int32_t> keys, std::span<int32_t> companion) {
  DescendingSort(keys, companion).Sort();
}

void vdPartialSortDescendingInt(std::span<int32_t> keys, std::span<int32_t> companion,
                                int leading) {
  // Partition reads a pivot even from an empty range.
  if (keys.empty()) return;
  const DescendingSort sort(keys, companion);
  const auto [larger, smaller] = sort.Partition(sort.all());
  sort.Sort(larger);
  // If the larger side has 6 keys and 5 are wanted, the smaller side can stay unsorted, since none
  // of its keys exceeds those before it.
  if (larger.size() < leading) sort.Sort(smaller);
}

}  // namespace vxcam::superphoto
