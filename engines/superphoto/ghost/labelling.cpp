#include "engines/superphoto/ghost/labelling.h"

#include <numeric>

#include "engines/superphoto/ghost/runs.h"

namespace vxcam::superphoto {
namespace {

constexpr int kMaxRegions = 30'000;
constexpr int kMaxRuns = 99'999;
constexpr int32_t kNone = -1;

// The runs of a region form a tree whose root knows the region, so merging relabels nothing.
struct _VDRun {
  int32_t first;
  int32_t last;
  int32_t row;
  int32_t parent;  // itself at the root
  int32_t region;  // valid at the root; kNone if no slot was free
};

struct _VDBlob {
  int width() const { return box.x1 - box.x0 + 1; }
  int height() const { return box.y1 - box.y0 + 1; }

  void Include(_VDRect other) {
    box = {std::min(box.x0, other.x0), std::min(box.y0, other.y0), std::max(box.x1, other.x1),
           std::max(box.y1, other.y1)};
  }

  _VDRect box;
  int32_t label;  // for the user of the labelling; starts as 0
  bool used;
};

// Its stores are large, and are written only as far as they are needed.
class Labelling {
 public:
  Labelling(ConstPlane plane, PixelKind kind) {
    for (int y = 0, row_begin = 0; y < plane.height; ++y) {
      int above = std::exchange(row_begin, run_count_);
      ForEachRun(plane.Row(y), plane.width, kind, [&](int first, int last) {
        if (run_count_ == kMaxRuns) return;
        runs_[run_count_] = {first, last, y, run_count_, kNone};
        vdConnectRun(run_count_++, above, row_begin);
      });
    }
  }

  // In the order of their slots.
  template <typename Visit>
  void ForEachRegion(const Visit& visit) {
    for (_VDBlob& region : std::span(regions_, slot_count_)) {
      if (region.used) visit(region);
    }
  }

  // visit(run, label) for the runs of every region that was given a label.
  template <typename Visit>
  void ForEachLabelledRun(const Visit& visit) {
    for (int i = 0; i < run_count_; ++i) {
      const int region = runs_[Root(i)].region;
      if (region != kNone && regions_[region].label) visit(runs_[i], regions_[region].label);
    }
  }

 private:
  static _VDRect BoxOf(const _VDRun& run) { return {run.first, run.row, run.last, run.row}; }

  int Root(int run) {
    while (runs_[run].parent != run) run = runs_[run].parent = runs_[runs_[run].parent].parent;
    return run;
  }

  // Joins a new run to those that it touches among the row above's, `above` ... `above_end` - 1,
  // and leaves `above` at the first that the row's next run can touch.
  void vdConnectRun(int index, int& above, int above_end) {
    _VDRun& run = runs_[index];
    for (; above < above_end && runs_[above].first <= run.last + 1; ++above) {
      const int root = Root(above);
      if (runs_[root].region == kNone) break;
      if (runs_[above].last < run.first - 1) continue;
      if (run.parent == index) {
        regions_[runs_[root].region].Include(BoxOf(run));
      } else if (run.parent != root) {
        vdMergeRegions(run.parent, root);
      }
      run.parent = root;
      if (runs_[above].last > run.last) break;
    }
    if (run.parent == index) run.region = vdNewRegion(run);
  }

  void vdMergeRegions(int from_root, int into_root) {
    const int freed = runs_[from_root].region;
    regions_[runs_[into_root].region].Include(regions_[freed].box);
    regions_[freed].used = false;
    lowest_free_ = std::min(lowest_free_, freed);
    runs_[from_root].parent = into_root;
  }

  // A slot never used before while there is one, then the lowest that a merge has freed.
  int vdNewRegion(const _VDRun& run) {
    int slot = slot_count_;
    if (slot < kMaxRegions) {
      ++slot_count_;
    } else {
      while (lowest_free_ < kMaxRegions && regions_[lowest_free_].used) ++lowest_free_;
      if (lowest_free_ == kMaxRegions) return kNone;
      slot = lowest_free_;
    }
    regions_[slot] = {BoxOf(run), 0, true};
    return slot;
  }

  int slot_count_ = 0;
  int lowest_free_ = kMaxRegions;  // no slot below it is free
  int run_count_ = 0;
  _VDBlob regions_[kMaxRegions];
  _VDRun runs_[kMaxRuns];
};

Labelling& LabelInWorkArea(uint8_t* work, ConstPlane plane, PixelKind kind) {
  static_assert(sizeof(Labelling) + alignof(Labelling) <= vdGetBlobLabelMemorySize());
  void* place = work;
  size_t room = vdGetBlobLabelMemorySize();
  return *new (std::align(alignof(Labelling), sizeof(Labelling), place, room))
      Labelling(plane, kind);
}

bool IsSmallHole(const _VDBlob& region, int width, int height) {
  const _VDRect box = region.box;
  const bool enclosed = box.x0 > 0 && box.y0 > 0 && box.x1 < width - 1 && box.y1 < height - 1;
  return enclosed && region.width() * region.height() <= (width / 4) * (height / 4);
}

void PaintRun(Plane plane, const _VDRun& run, uint8_t value) {
  std::fill(&plane.At(run.first, run.row), &plane.At(run.last, run.row) + 1, value);
}

_VDBlobStats ShapeOf(const _VDBlob& region) {
  return {.box = region.box,
          .longer_side = std::max(region.width(), region.height()),
          .shorter_side = std::min(region.width(), region.height()),
          .box_area = region.width() * region.height()};
}

void AddRun(ConstPlane source, const _VDRun& run, _VDBlobStats& stats) {
  const uint8_t* const row = source.Row(run.row);
  stats.pixels += run.last - run.first + 1;
  stats.sum = std::accumulate(row + run.first, row + run.last + 1, stats.sum);
  stats.mean = int(stats.sum / stats.pixels);
}

}  // namespace

FilledBlobs vdLabelBlobs(Plane mask, uint8_t value, uint8_t* work) {
  Labelling& zeros = LabelInWorkArea(work, mask, PixelKind::Equal(0));
  FilledBlobs filled;
  zeros.ForEachRegion([&](_VDBlob& region) {
    if (!IsSmallHole(region, mask.width, mask.height)) return;
    region.label = ++filled.count;
    filled.max_width = std::max(filled.max_width, region.width());
    filled.max_height = std::max(filled.max_height, region.height());
  });
  zeros.ForEachLabelledRun([&](const _VDRun& run, int) { PaintRun(mask, run, value); });
  return filled;
}

std::optional<int> vdLabelRegions(ConstPlane source, Plane labels, std::span<_VDBlobStats> stats) {
  const auto labelling = HeapNew<Labelling>(SystemHeap(), source, PixelKind::Unequal(0));
  if (!labelling) return std::nullopt;
  int count = 0;
  labelling->ForEachRegion([&](_VDBlob& region) {
    if (count < std::ssize(stats)) stats[count] = ShapeOf(region);
    region.label = ++count;
  });
  FillPlane(labels, 0);
  labelling->ForEachLabelledRun([&](const _VDRun& run, int label) {
    PaintRun(labels, run, uint8_t(label));
    if (label <= std::ssize(stats)) AddRun(source, run, stats[label - 1]);
  });
  return count;
}

}  // namespace vxcam::superphoto
