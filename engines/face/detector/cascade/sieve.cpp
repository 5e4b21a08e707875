// Runs many windows through a cascade together.
#include "engines/face/detector/cascade/sieve.h"

#include "engines/face/detector/cascade/feature_bin.h"
#include "engines/face/detector/cascade/models.h"

namespace vxcam::face {
namespace {

// The bin of a census feature, or the difference of a rectangle feature, in each window. The
// feature is laid out once for all of them, so one kernel of each type serves every orientation.
template <int kType, bool kNegated>
void MeasureAll(const uint32_t* origin, GridLayout layout, const int32_t* offsets, int count,
                int32_t* __restrict values) {
  // Every window of a level shares its stride and scale, so the windows differ only in where they
  // start. One layout moved by `offsets[i]` therefore places the feature in each of them.
  for (int i = 0; i < count; ++i) {
    const CellGrid<kType, kNegated> grid(origin + offsets[i], layout);
    if constexpr (IsCensus(kType))
      values[i] = CensusCode(grid);
    else
      values[i] = grid.Difference();
  }
}

using Measurer = void (*)(const uint32_t*, GridLayout, const int32_t*, int, int32_t*);

template <bool kNegated, int... kTypes>
constexpr std::array<Measurer, kFeatureTypeCount> MeasurersOf(
    std::integer_sequence<int, kTypes...>) {
  // The sequence counts up from 0, so a feature's type is its index in the table.
  return {&MeasureAll<kTypes, kNegated>...};
}

// By whether the orientation negates, and by feature type.
constexpr std::array<Measurer, kFeatureTypeCount> kMeasurers[] = {
    MeasurersOf<false>(std::make_integer_sequence<int, kFeatureTypeCount>()),
    MeasurersOf<true>(std::make_integer_sequence<int, kFeatureTypeCount>())};

}  // namespace

// Appends without a check of the room. A sieve holds no more than kCapacity windows and adds each
// at most once after a Clear, so they fit.
void WindowSieve::Field::Add(int offset, int normaliser) {
  offsets_[count_] = offset;
  normalisers_[count_++] = normaliser;
}

// The margins are measured from the last threshold, so each learner needs only the rise from that
// threshold to its own. In the strict prefix a miss costs `forgiven_misses + 1`, which rejects at
// once: with 2 forgiven, 2 - 3 = -1. Later misses cost 1, so the third one rejects. The span
// returned points into `offsets_` and holds until the field is next cleared or filled.
std::span<const int32_t> WindowSieve::Field::Run(const FdWindow& first, FdOrientation orientation,
                                                 const FdCascadeModel& model, int forgiven_misses) {
  std::fill_n(margins_, count_, 0);
  std::fill_n(spare_misses_, count_, forgiven_misses);
  int32_t threshold = 0;
  for (int index = 0; count_ > 0 && index < std::ssize(model.learners); ++index) {
    const FdWeakLearner& learner = model.learners[index];
    Measure(first, orientation, learner.feature);
    const int rejected = Score(model.responses + learner.table, learner.threshold - threshold,
                               index < StrictPrefix(model) ? forgiven_misses + 1 : 1);
    threshold = learner.threshold;
    // Carrying a few along costs less than closing their gaps.
    if (rejected > count_ / 8) DropRejected();
  }
  // Up to an eighth of the windows may still be rejected ones that were carried along, and they
  // must not be returned as passed.
  DropRejected();
  return {offsets_, size_t(count_)};
}

// Leaves in `bins_` the index that Score looks up for each window. A census code is that index
// already. A rectangle difference first has to be scaled by the window's own normaliser, not by
// that of `first`.
void WindowSieve::Field::Measure(const FdWindow& first, FdOrientation orientation,
                                 FdFeature feature) {
  const int count = count_;
  kMeasurers[Negates(orientation)][feature.type](first.origin, LayOut(orientation, first, feature),
                                                 offsets_, count, bins_);
  if (IsCensus(feature.type)) return;
  const int multiplier = first.multiplier;
  for (int i = 0; i < count; ++i) {
    bins_[i] = BinOfDifference(bins_[i], normalisers_[i], feature.shift, multiplier);
  }
}

// A learner that would take the margin below zero is a miss: it costs spare misses and leaves the
// margin as it was. With a margin of 5, a response of 22 and a rise of 30, the gain is -8 and the
// sum -3, so the margin stays 5. With a response of 28 the gain is -2 and the margin becomes 3.
int WindowSieve::Field::Score(const int16_t* responses, int32_t rise, int miss_cost) {
  const int count = count_;
  for (int i = 0; i < count; ++i) gains_[i] = responses[bins_[i]];
  int rejected = 0;
  for (int i = 0; i < count; ++i) {
    const int32_t gain = gains_[i] - rise;
    const int32_t missed = (margins_[i] + gain) >> 31;  // a mask
    margins_[i] += gain & ~missed;
    spare_misses_[i] -= miss_cost & missed;
    // Spare misses never grow, so a rejected window that is carried along is counted again at each
    // learner until it is dropped.
    rejected += spare_misses_[i] < 0;
  }
  return rejected;
}

// Packs the survivors in place and in order. Each entry is written at `kept`, which never runs
// ahead of `i`, and the next one overwrites it unless it survived. Bins and gains stay behind
// because every learner computes them afresh.
void WindowSieve::Field::DropRejected() {
  const int count = count_;
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    offsets_[kept] = offsets_[i];
    normalisers_[kept] = normalisers_[i];
    margins_[kept] = margins_[i];
    spare_misses_[kept] = spare_misses_[i];
    kept += spare_misses_[i] >= 0;
  }
  count_ = kept;
}

void WindowSieve::Clear() {
  count_ = 0;
  next_asked_ = 0;
  measured_ = false;
  passed_.reset();
}

// Raster order makes the offsets ascend, which the binary search in IndexOf and the forward
// reading in Rejects depend on. The caller must not add to a full sieve.
void WindowSieve::Add(int x, int y) {
  if (level_.Contains(x, y)) offsets_[count_++] = OffsetOf(x, y);
}

void WindowSieve::MeasureContrast() {
  const int stride = level_.stride();
  // Undoes OffsetOf: with a stride of 100, window (5, 3) has offset 204, and 204 % 100 + 1 = 5,
  // 204 / 100 + 1 = 3.
  for (int i = 0; i < count_; ++i)
    normalisers_[i] = level_.Normaliser(offsets_[i] % stride + 1, offsets_[i] / stride + 1);
  measured_ = true;
}

void WindowSieve::TakeTail(WindowSieve& from, int kept) {
  const int moved = from.count_ - kept;
  // The two ranges may overlap, so the sieve's own offsets move up from the last one backwards
  // before the tail takes their place.
  std::copy_backward(offsets_.begin(), offsets_.begin() + count_,
                     offsets_.begin() + count_ + moved);
  std::copy_n(from.offsets_.begin() + kept, moved, offsets_.begin());
  count_ += moved;
  from.count_ = kept;
  // Only offsets were moved, so the normalisers no longer line up with them and have to be
  // measured again.
  measured_ = from.measured_ = false;
}

// The roll and yaw check sends some windows to other poses. Each pose takes its own in turn.
void WindowSieve::Sift(const FdSearch& search) {
  if (count_ == 0) return;
  // Contrast does not depend on the pose, so further searches of the same windows reuse the first
  // measurement.
  if (!measured_) MeasureContrast();
  std::array<FdPose, kCapacity>& poses = poses_;
  std::bitset<kCapacity> taken;  // flat windows are never passed
  for (int i = 0; i < count_; ++i) {
    taken[i] = normalisers_[i] == kNoContrast;
    if (taken[i]) continue;
    FdWindow window = level_.Window(1, 1, normalisers_[i]);
    window.origin += offsets_[i];
    poses[i] = window.window_size == kLargeWindow
                   ? FdRollYawCheck(window, search.pose, search.roll_check)
                   : search.pose;
  }
  // Each round takes the pose of the first window left and gathers all others that share it. Poses
  // A, B, A make two rounds, with windows 0 and 2, then window 1.
  for (int first = 0; first < count_; ++first) {
    if (taken[first]) continue;
    FdSearch turned = search;
    turned.pose = poses[first];
    field_.Clear();
    for (int i = first; i < count_; ++i) {
      if (taken[i] || poses[i] != turned.pose) continue;
      field_.Add(offsets_[i], normalisers_[i]);
      taken[i] = true;
    }
    Run(field_, turned);
  }
}

// An offset that was never added gives false, so false does not mean that a cascade passed the
// window. A question that goes back in raster order falls back on the binary search.
bool WindowSieve::Rejects(int x, int y) {
  const int offset = OffsetOf(x, y);
  int index = next_asked_;
  if (index > 0 && offsets_[index - 1] >= offset) {
    index = IndexOf(offset);
  } else {
    while (index < count_ && offsets_[index] < offset) ++index;
  }
  next_asked_ = index;
  return index < count_ && offsets_[index] == offset && !passed_[index];
}

void WindowSieve::Run(Field& field, const FdSearch& search) {
  const auto [models, orientation] = FdSelectModel(search.pose, level_.window_size());
  // Without a model for this pose and size nothing is marked, and the windows stay rejected unless
  // another search passes them.
  if (!models) return;
  const int forgiven = search.ForgivenMisses(models->primary, level_.window_size());
  for (const int offset :
       field.Run(level_.Window(1, 1, kNoContrast), *orientation, models->primary, forgiven)) {
    // Marks are only ever set here, so the passes of several searches add up until Clear.
    passed_[IndexOf(offset)] = true;
  }
}

int WindowSieve::OffsetOf(int x, int y) const { return (y - 1) * level_.stride() + x - 1; }

int WindowSieve::IndexOf(int offset) const {
  return int(std::lower_bound(offsets_.data(), offsets_.data() + count_, offset) - offsets_.data());
}

}  // namespace vxcam::face
