// The measure of sharpness, and the ranking by it.
#include "engines/superphoto/core/selection.h"

#include "engines/common/function_ref.h"
#include "engines/common/numeric.h"
#include "engines/superphoto/registration/sort.h"
#include "engines/superphoto/runtime/gray_image.h"
#include "engines/superphoto/runtime/parallel.h"
#include "platform/trace.h"

namespace vxcam::superphoto {
namespace {

constexpr int kSampleStep = 8;
constexpr double kLeastRelativeSharpness = 0.85;

template <typename Measure>
float MeanGradient(ConstPlane image, Measure measure) {
  float sum = 0, count = 0;
  for (int y = 0; y < image.height; y += kSampleStep) {
    const uint8_t* const row = image.Row(y);
    for (int x = 0; x < image.width - kSampleStep; x += kSampleStep, ++count) {
      sum += float(measure(row[x] + row[x + 3] - row[x + 4] - row[x + 7]));
    }
  }
  return sum / count;
}

// Frames by their index, with the sharpness of each. It starts in the order of the burst.
// Each frame's sharpness is its own sum, in its own order, so frames on threads give the ranking
// of one thread.
struct Ranking {
  Ranking(int count, FunctionRef<ConstPlane(int)> luma_of, int threads = 1)
      : order(NewArray<int32_t>(count)), sharpness(NewArray<float>(count)) {
    if (!*this) return;
    ForEachRange(count, threads, [&](Range frames) {
      for (int i = frames.first; i <= frames.last; ++i) {
        order[i] = i;
        sharpness[i] = vdGetSharpness(luma_of(i));
      }
    });
  }
  explicit operator bool() const { return order && sharpness; }

  // Both put the chosen frames first and return their number.
  int ChooseSharpest(int wanted) {
    vdSortDescendingWithIndex(sharpness.span(), order.span());
    const int most = std::min(wanted, order.size());
    int count = 1;
    while (count < most && !(sharpness[count] < kLeastRelativeSharpness * sharpness[0])) ++count;
    return count;
  }

  int ChoosePair() {
    const int best = int(std::ranges::max_element(sharpness) - sharpness.begin());
    if (order.size() < 2) return 1;
    order[0] = best;
    order[1] = best + 1 < order.size() ? best + 1 : best - 1;
    return 2;
  }

  HeapArray<int32_t> order;
  HeapArray<float> sharpness;
};

}  // namespace

float vdGetSharpness(ConstPlane image) { return MeanGradient(image, Square<int>); }

float vdGetSharpnessAbs(ConstPlane image) {
  return MeanGradient(image, [](int gradient) { return std::abs(gradient); });
}

std::optional<int> vdFindSharpestFrame(std::span<const ConstPlane> frames) {
  Ranking ranking(int(frames.size()), [&](int i) { return frames[i]; });
  if (!ranking) return std::nullopt;
  ranking.ChooseSharpest(1);
  return ranking.order[0];
}

std::optional<int> vdSelectSharpestFrames(Engine& engine, int wanted) {
  const TraceScope trace(__func__);
  Ranking ranking(
      engine.addedFrames, [&](int i) { return engine.slots[i].y; }, engine.threads());
  HeapArray<Slot> kept = NewArray<Slot>(engine.setup.capacity);
  if (!ranking || !kept) return std::nullopt;

  const int count =
      wanted == kSharpestAndNeighbour ? ranking.ChoosePair() : ranking.ChooseSharpest(wanted);
  for (int i = 0; i < count; ++i) kept[i] = std::move(engine.slots[ranking.order[i]]);
  engine.slots = std::move(kept);
  engine.setup.capacity -= engine.addedFrames - count;
  engine.addedFrames = count;
  return ranking.order[0];
}

}  // namespace vxcam::superphoto
