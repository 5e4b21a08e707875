#include "engines/face/detector/video/colour_fit.h"

#include "engines/face/detector/geometry.h"
#include "engines/face/detector/video/plausibility.h"

namespace vxcam::face {
namespace {

constexpr int kLineShareQ10 = 410;

// The two fields of a rectangle that lie along one axis.
struct Axis {
  int32_t FbRect::*start;
  int32_t FbRect::*length;

  int First(FbRect rect) const { return rect.*start; }
  int Last(FbRect rect) const { return rect.*start + rect.*length - 1; }
  int Middle(FbRect rect) const { return rect.*start + rect.*length / 2; }
};
constexpr Axis kAcross = {&FbRect::x, &FbRect::width};
constexpr Axis kDown = {&FbRect::y, &FbRect::height};

class Edge {
 public:
  // `outward` is -1 for the top or left edge and 1 for the other.
  Edge(Axis axis, int outward) : axis_(axis), outward_(outward) {}

  // Moves by one line at most, and says whether it did.
  bool Step(const FramePicture& picture, const ColourModel& model, FbRect& box) {
    const int position = outward_ < 0 ? axis_.First(box) : axis_.Last(box);
    const auto agrees = [&](int at) {
      FbRect line = box;
      line.*axis_.start = at;
      line.*axis_.length = 1;
      return FdCheckColourModel(picture, model, line, kLineShareQ10);
    };
    if (phase_ == Phase::kUntried || phase_ == Phase::kGrowing) {
      const int beyond = position + outward_;
      const bool has_room = outward_ < 0 ? beyond >= axis_.First(picture.mask_rect)
                                         : beyond < axis_.Last(picture.mask_rect);
      if (has_room && agrees(beyond)) return Move(box, 1, Phase::kGrowing);
    } else if (phase_ == Phase::kShrinking) {
      if (box.*axis_.length > 2 && !agrees(position - outward_)) {
        return Move(box, -1, Phase::kShrinking);
      }
    }
    phase_ = phase_ == Phase::kUntried ? Phase::kShrinking : Phase::kSettled;
    return false;
  }

 private:
  enum class Phase { kUntried, kGrowing, kShrinking, kSettled };

  bool Move(FbRect& box, int growth, Phase phase) {
    box.*axis_.length += growth;
    if (outward_ < 0) box.*axis_.start -= growth;
    phase_ = phase;
    return true;
  }

  const Axis axis_;
  const int outward_;
  Phase phase_ = Phase::kUntried;
};

// Shortens a box that is longer than 5 : 4 along `axis`, around where the face was.
void LimitAspect(FbRect& box, Axis axis, FbRect fitted, FbRect last, FbRect bounds) {
  const int breadth = std::min(fitted.width, fitted.height);
  if (breadth < 2 || 5 * breadth >= 4 * fitted.*axis.length) return;
  const int length = 5 * breadth / 4;
  const int middle = axis.Middle(last);
  if (middle - length / 2 >= axis.First(fitted)) {
    const bool overshoots = middle + length / 2 > axis.Last(fitted);
    box.*axis.start = overshoots ? axis.Last(fitted) - length + 1 : middle - length / 2;
  }
  box.*axis.length = std::min(length, axis.Last(bounds) - axis.First(box));
}

// The largest square in a box, slid along `axis` of the fitted extent toward where the face was.
FbRect SquareToward(FbRect box, Axis axis, FbRect fitted, FbRect last) {
  const int side = std::min(box.width, box.height);
  FbRect square = {box.x + (box.width - side) / 2, box.y + (box.height - side) / 2, side, side};
  const int lowest = axis.First(fitted) + side / 2;
  const int highest = axis.Last(fitted) - side / 2;
  if (lowest < highest) {
    square.*axis.start = std::clamp(axis.Middle(last), lowest, highest) - side / 2;
  }
  return square;
}

}  // namespace

FbRect FitToColour(const FramePicture& picture, const ColourModel& model, FbRect start) {
  Edge edges[] = {{kDown, -1}, {kDown, 1}, {kAcross, -1}, {kAcross, 1}};
  FbRect box = start;
  for (bool moved = true; std::exchange(moved, false);) {
    for (Edge& edge : edges) moved |= edge.Step(picture, model, box);
  }
  return box;
}

FbRect ShapeLikeFace(FbRect fitted, FbRect last, FbRect bounds, bool square) {
  const Axis longer = fitted.width > fitted.height ? kAcross : kDown;
  FbRect box = FitBox(fitted, bounds);
  LimitAspect(box, longer, fitted, last, bounds);
  return square && FdOverlapArea(box, last) > 0 ? SquareToward(box, longer, fitted, last) : box;
}

}  // namespace vxcam::face
