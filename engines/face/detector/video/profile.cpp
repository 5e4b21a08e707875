/*
 * Finds how far a square patch has moved since the last call by comparing one-dimensional sums of
 * its samples. FdTrackByProfiles slides the start box along x, y and x again, then replaces the
 * caller's profiles with those of the new place, so the pattern follows gradual change. Each slide
 * projects a band of twice the square's length, in which FdMatchProfile picks the offset. Boxes
 * stay in Q16 pixels until the result is cut to whole ones.
 */
#include "engines/face/detector/video/profile.h"

#include <cstdlib>

#include "engines/common/numeric.h"

namespace vxcam::face {
namespace {

enum Axis { kX, kY };

constexpr int kQuarters = 4;
constexpr int64_t kPixel = kOneQ16;
constexpr int64_t kBandInset = 2 * kPixel;  // from the sides of the image

// One axis of a box, in Q16 pixels.
struct Extent {
  int64_t start;
  int64_t length;
};
using Box = std::array<Extent, 2>;

Box ToBox(FbRect rect) {
  return {{{rect.x * kPixel, rect.width * kPixel}, {rect.y * kPixel, rect.height * kPixel}}};
}

FbRect ToRect(const Box& box) {
  return {int(box[kX].start >> 16), int(box[kY].start >> 16), int(box[kX].length >> 16),
          int(box[kY].length >> 16)};
}

// Ends before the last pixel of `bounds`, and starts at least `room` before that.
Box Confine(Box box, const Box& bounds, int64_t room) {
  for (const Axis axis : {kX, kY}) {
    const int64_t end = bounds[axis].start + bounds[axis].length - kPixel;
    // The upper limit is applied last, so `room` is kept even if `bounds` is too small for it. The
    // pixel left over at the end is the second one that a Tap blends with.
    box[axis].start = std::min(std::max(box[axis].start, bounds[axis].start), end - room);
    box[axis].length = std::min(box[axis].length, end - box[axis].start);
  }
  return box;
}

// The two pixels around a position on one axis.
struct Tap {
  Tap(int64_t position_q16, int size)
      : before(std::clamp(int(position_q16 >> 16), 0, size - 1)),
        after(std::min(before + 1, size - 1)),
        fraction_q16(int(position_q16 & (kPixel - 1))) {}

  int Blend(int first, int second) const { return first + ((second - first) * fraction_q16 >> 16); }

  int before;
  int after;
  int fraction_q16;
};

// The luma, Cb or Cr of a work image.
class Component {
 public:
  Component(const WorkImage& image, int index)
      : halved_(index != 0), plane_(halved_ ? image.chroma() : image.luma()), byte_(index == 2) {}

  // The `index`th of `count` even steps along an extent.
  Tap TapAt(const Box& box, Axis axis, int index, int count) const {
    const auto [start, length] = box[axis];
    const int64_t first = (start >> 16 >> halved_) * kPixel + ((start & (kPixel - 1)) >> halved_);
    // Chroma has half the resolution, so its steps are halved too: 44 pixels in 22 steps are 2
    // luma pixels apart, but 1 chroma sample.
    return {first + index * (length / count >> halved_),
            axis == kX ? plane_.width >> halved_ : plane_.height};
  }

  int Sample(Tap x, Tap y) const {
    const auto along = [&](const uint8_t* row) {
      // Cb and Cr alternate in a chroma row, so the position is doubled and byte_ picks one of the
      // pair.
      return x.Blend(row[(x.before << halved_) + byte_], row[(x.after << halved_) + byte_]);
    };
    return y.Blend(along(plane_.Row(y.before)), along(plane_.Row(y.after)));
  }

 private:
  const int halved_;
  const ConstPlane plane_;
  const int byte_;
};

template <int kLength>
FdProfile<kLength> Project(const WorkImage& image, const Box& box, Axis axis) {
  // Naming only the step leaves the sums at zero for the additions below. Each sum takes 22
  // samples of at most 255, so it stays within 5610 and fits int16_t.
  FdProfile<kLength> profile = {.step_q16 = int(box[axis].length / kLength)};
  for (int index = 0; index < std::ssize(profile.sums); ++index) {
    const Component component(image, index);
    for (int line = 0; line < kProfileLength; ++line) {
      const Tap across = component.TapAt(box, axis == kX ? kY : kX, line, kProfileLength);
      for (int place = 0; place < kLength; ++place) {
        const Tap along = component.TapAt(box, axis, place, kLength);
        profile.sums[index][place] +=
            axis == kX ? component.Sample(along, across) : component.Sample(across, along);
      }
    }
  }
  return profile;
}

BoxProfiles FdBuildProfiles(const WorkImage& image, const Box& box) {
  return {Project<kProfileLength>(image, box, kX), Project<kProfileLength>(image, box, kY)};
}

int Difference(const FdProfile<kProfileLength>& pattern, const FdProfile<2 * kProfileLength>& band,
               int quarters) {
  const int fraction = quarters % kQuarters;
  int sum = 0;
  for (size_t index = 0; index < pattern.sums.size(); ++index) {
    const int16_t* before = &band.sums[index][quarters / kQuarters];
    // At a whole place both pointers are equal. At 88 quarters `before` starts at place 22, and
    // one further would read past the band's 44 sums.
    const int16_t* after = before + (fraction != 0);
    for (int i = 0; i < kProfileLength; ++i) {
      sum +=
          std::abs(pattern.sums[index][i] - before[i] - (fraction * (after[i] - before[i]) >> 2));
    }
  }
  return sum;
}

// Moves a square along one axis, by up to half its side either way.
Box Slide(const WorkImage& image, const Box& bounds, const BoxProfiles& profiles, Box box,
          Axis axis) {
  const auto [start, length] = box[axis];
  const int64_t last_start = ToBox(image.bounds())[axis].length - kBandInset - 2 * length;
  // A square of 44 pixels at 100 has steps of 2 pixels, so its band starts at 78 and is 88 long.
  // An unmoved pattern then matches at 44 quarters, which is 11 steps or 22 pixels, and leads back
  // to 100.
  const int64_t centred = start - length / kProfileLength * (kProfileLength / 2);
  box[axis] = {std::max(std::min(centred, last_start), kBandInset), 2 * length};
  box = Confine(box, bounds, 2 * kPixel);

  const int quarters =
      FdMatchProfile(profiles[axis], Project<2 * kProfileLength>(image, box, axis));
  box[axis].start += int64_t{profiles[axis].step_q16} * quarters / kQuarters;
  // The axis still has the band's length here; the other one holds the side of the square.
  box[axis].length = box[axis == kX ? kY : kX].length;
  return box;
}

}  // namespace

int FdMatchProfile(const FdProfile<kProfileLength>& pattern,
                   const FdProfile<2 * kProfileLength>& band) {
  constexpr int kLast = kQuarters * kProfileLength;
  int best = 0;
  int least = INT32_MAX;
  const auto try_range = [&](int first, int last, int step) {
    for (int quarters = std::max(first, 0); quarters <= std::min(last, kLast); quarters += step) {
      const int difference = Difference(pattern, band, quarters);
      if (difference >= least) continue;
      least = difference;
      best = quarters;
    }
  };
  try_range(0, kLast, kQuarters);
  // Whole places come first, then the quarters around the best: 40 leads to 37 through 43. The
  // arguments are fixed before the call, so changes to `best` do not move the range.
  try_range(best - kQuarters + 1, best + kQuarters - 1, 1);
  return best;
}

std::optional<FbRect> FdTrackByProfiles(const WorkImage& image, FbRect bounds,
                                        std::optional<BoxProfiles>& profiles, FbRect start) {
  const Box limits = ToBox(bounds);
  Box box = Confine(ToBox(start), limits, kPixel);
  box[kX].length = box[kY].length = std::min(box[kX].length, box[kY].length);

  std::optional<FbRect> found;
  if (profiles) {
    // The first search along x sums over rows that may be off by the movement along y, so x is
    // searched again once y is settled.
    for (const Axis axis : {kX, kY, kX}) box = Slide(image, limits, *profiles, box, axis);
    box = Confine(box, limits, 2 * kPixel);
    found = ToRect(box);
  }
  profiles = FdBuildProfiles(image, box);
  return found;
}

}  // namespace vxcam::face
