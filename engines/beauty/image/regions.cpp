#include "engines/beauty/image/regions.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engines/beauty/image/jobs.h"

namespace vxcam::beauty {
namespace {

constexpr int kNone = -1;

// A component, or a piece of one, that the scan has not yet left behind.
struct Piece {
  int count;
  int left;
  int top;
  int right;
  FbPoint last;  // its latest pixel
  int parent;    // the piece that it was merged into
  int next_index;
};

// Turns the pixels connected to `seed` into kRegionOwn. The point list is its own queue.
void Flood(Plane mask, FbPoint seed, FbPoint* points) {
  int found = 0;
  const auto visit = [&](int x, int y) {
    uint8_t& pixel = mask.At(x, y);
    if (pixel == kRegionOutside) pixel = kRegionRim;
    if (pixel != kRegionForeign) return;
    pixel = kRegionOwn;
    points[found++] = {x, y};
  };
  visit(seed.x, seed.y);
  for (int i = 0; i < found; ++i) {
    const FbPoint point = points[i];
    for (int y = std::max(point.y - 1, 0); y <= std::min(point.y + 1, mask.height - 1); ++y) {
      for (int x = std::max(point.x - 1, 0); x <= std::min(point.x + 1, mask.width - 1); ++x) {
        visit(x, y);
      }
    }
  }
}

// One pass over the rows, with the labels of two rows at a time.
class Labeller {
 public:
  // A row holds at most one piece for every two columns, and the pieces of two rows are open.
  Labeller(FbHeap* heap, ConstPlane plane, FbRect rect, uint8_t value)
      : heap_(heap),
        plane_(plane),
        rect_(rect),
        value_(value),
        pieces_(HeapArray<Piece>::Allocate(heap, int64_t{rect.width} + 1)),
        labels_(OwnedPlaneOf<int>::Filled(heap, rect.width + 2, 2, kNone)) {}

  FbStatus Run(RegionList* regions) {
    if (!pieces_ || !labels_) return kFbNoMemory;
    for (int y = rect_.y; y < Bottom(rect_); ++y) {
      LabelRow(y);
      if (!CloseEndedPieces(y, regions)) return kFbNoMemory;
    }
    return CloseEndedPieces(Bottom(rect_), regions) && CompleteEnded(regions) ? kFbOk : kFbNoMemory;
  }

 private:
  // Has an unlabelled column on either side.
  int* Labels(int y) const { return labels_.view().Row(y & 1) + 1; }

  int Root(int label) const {
    while (label != kNone && pieces_[label].parent != kNone) label = pieces_[label].parent;
    return label;
  }

  void Merge(int label, int into) {
    Piece& piece = pieces_[label];
    Piece& survivor = pieces_[into];
    survivor.count += piece.count;
    survivor.left = std::min(survivor.left, piece.left);
    survivor.top = std::min(survivor.top, piece.top);
    survivor.right = std::max(survivor.right, piece.right);
    piece.parent = into;
  }

  // The piece that a pixel continues, given the labels beside and above it; kNone for a new one.
  int Connect(int left, const int* above) {
    if (above[0] != kNone) return Root(above[0]);
    const int before = left != kNone ? left : Root(above[-1]);
    const int after = Root(above[1]);
    if (before == kNone) return after;
    if (after != kNone && after != before) Merge(after, before);
    return before;
  }

  // Masks are mostly other values: their runs are passed over a vector at a time.
  void LabelRow(int y) {
    const uint8_t* pixels = plane_.Row(y) + rect_.x;
    const int* above = Labels(y - 1);
    int* labels = Labels(y);
    for (int i = 0; i < rect_.width;) {
      const int other_end = NextWithValue(pixels, i);
      std::fill(labels + i, labels + other_end, kNone);
      for (i = other_end; i < rect_.width && pixels[i] == value_; ++i) {
        const int x = rect_.x + i;
        labels[i] = Connect(labels[i - 1], above + i);
        if (labels[i] == kNone) pieces_[labels[i] = open_++] = {0, x, y, x, {}, kNone};
        Piece& piece = pieces_[labels[i]];
        ++piece.count;
        piece.left = std::min(piece.left, x);
        piece.right = std::max(piece.right, x);
        piece.last = {x, y};
      }
    }
  }

  // The first column from `i` on that has the value, or the width. A short gap is not worth the
  // call.
  int NextWithValue(const uint8_t* pixels, int i) const {
    constexpr int kShortGap = 16;
    for (const int end = std::min(i + kShortGap, rect_.width); i < end; ++i) {
      if (pixels[i] == value_) return i;
    }
    const void* found = std::memchr(pixels + i, value_, rect_.width - i);
    return found ? int(static_cast<const uint8_t*>(found) - pixels) : rect_.width;
  }

  // Hands over the components that did not reach row y and closes the gaps in the open pieces.
  bool CloseEndedPieces(int y, RegionList* regions) {
    const std::span<Piece> open = pieces_.span().first(open_);
    open_ = 0;
    for (Piece& piece : open) {
      const bool is_root = piece.parent == kNone;
      piece.next_index = is_root && piece.last.y == y ? open_++ : kNone;
      if (is_root && piece.last.y != y && !End(piece, regions)) return false;
    }
    if (open_ == std::ssize(open) || open_ == 0) return true;
    for (int& label : std::span(Labels(y), rect_.width)) {
      if (label != kNone) label = pieces_[Root(label)].next_index;
    }
    for (const Piece& piece : open) {
      if (piece.next_index != kNone) pieces_[piece.next_index] = piece;
    }
    return true;
  }

  // Components are completed a batch at a time on the job's threads, and handed over in the order
  // in which they ended.
  bool End(const Piece& piece, RegionList* regions) {
    if (ended_count_ == kBatch && !CompleteEnded(regions)) return false;
    ended_[ended_count_++] = piece;
    return true;
  }

  // Their memory is taken on this thread, in turn, which keeps the threads' own heaps small.
  bool CompleteEnded(RegionList* regions) {
    const int count = std::exchange(ended_count_, 0);
    FbRegion completed[kBatch];
    int allocated = 0;
    while (allocated < count && Allocate(ended_[allocated], completed[allocated])) ++allocated;
    FbRunJobs(allocated, [&](int i) {
      Fill(ended_[i], completed[i]);
      return FbStatus{kFbOk};
    });
    for (int i = 0; i < allocated; ++i) {
      if (!regions->Append(heap_, std::move(completed[i]))) return false;
    }
    return allocated == count;
  }

  bool Allocate(const Piece& piece, FbRegion& region) const {
    region = {piece.left, piece.top, piece.right, piece.last.y};
    region.mask = OwnedPlane::Allocate(heap_, region.box().width, region.box().height);
    region.points = HeapArray<FbPoint>::Allocate(heap_, piece.count);
    return region.mask && region.points;
  }

  void Fill(const Piece& piece, FbRegion& region) const {
    const FbRect box = region.box();
    const ConstPlane pixels = plane_.Crop(box);
    const Plane mask = region.mask.view();
    for (int y = 0; y < box.height; ++y) {
      std::transform(pixels.Row(y), pixels.Row(y) + box.width, mask.Row(y),
                     [value = value_](uint8_t pixel) {
                       return pixel == value ? kRegionForeign : kRegionOutside;
                     });
    }
    Flood(mask, {piece.last.x - box.x, piece.last.y - box.y}, region.points.data());
    for (FbPoint& point : region.points) point = {point.x + box.x, point.y + box.y};
  }

  static constexpr int kBatch = 64;

  FbHeap* const heap_;
  const ConstPlane plane_;
  const FbRect rect_;
  const uint8_t value_;
  HeapArray<Piece> pieces_;  // the first open_ of them, oldest first
  OwnedPlaneOf<int> labels_;
  int open_ = 0;
  Piece ended_[kBatch];
  int ended_count_ = 0;
};

}  // namespace

bool RegionList::Append(FbHeap* heap, FbRegion region) {
  constexpr int64_t kFirstCapacity = 8;
  size_ = size();
  if (size_ == slots_.size()) {
    auto larger = HeapArray<FbRegion>::Allocate(heap, std::max(int64_t{2} * size_, kFirstCapacity));
    if (!larger) return false;
    std::ranges::move(slots_, larger.begin());
    slots_ = std::move(larger);
  }
  slots_[size_++] = std::move(region);
  return true;
}

FbStatus FbLabelRegions(FbHeap* heap, ConstPlane plane, RegionList* regions, FbRect rect,
                        uint8_t value) {
  if (rect.width >= 1 && rect.height < 1) return kFbNothingDone;
  if (!FbRectInside(rect, plane.width, plane.height)) return kFbBadArgument;
  const int known = regions->size();
  if (FbStatus status = Labeller(heap, plane, rect, value).Run(regions)) return status;
  return regions->size() > known ? kFbOk : kFbNothingDone;
}

FbStatus FbRegionsMarkLarge(RegionList* regions, int limit) {
  const auto is_open = [](const FbRegion& region) { return region.candidate && !region.mark; };
  const auto is_large = [&](const FbRegion& region) {
    return is_open(region) && region.count() > limit;
  };
  if (!regions->empty() && std::ranges::none_of(*regions, is_large)) return kFbNothingDone;
  for (FbRegion& region : *regions) {
    if (is_open(region)) region.candidate = region.mark = region.count() > limit;
  }
  return kFbOk;
}

}  // namespace vxcam::beauty
