// The darkest neighbourhood in a small window, once the glints are gone.
#include "engines/face/age_gender/pupils.h"

#include <cstdlib>
#include <optional>

#include "engines/common/numeric.h"

namespace vxcam::face::age_gender {
namespace {

constexpr int kGlintContrast = 65;

constexpr int WindowSide(int scale) { return 3 * scale + 2; }
constexpr int kMaxWindowSide = WindowSide(5);

int WindowScale(int face_width) {
  constexpr int kLeastWidths[] = {48, 80, 176, 272};  // for the scales 2 to 5
  return 1 + int(std::ranges::upper_bound(kLeastWidths, face_width) - kLeastWidths);
}

// Of the pixels from `before` left of and above (x, y) to `after` right of and below it.
int SumAround(ConstPlane plane, int x, int y, int before, int after) {
  int sum = 0;
  for (int j = -before; j <= after; ++j) {
    for (int i = -before; i <= after; ++i) sum += plane.At(x + i, y + j);
  }
  return sum;
}

// The middle of the plateau around the lowest mean. Nothing when all is white.
std::optional<FbPoint> DarkestSpot(ConstPlane means, int size) {
  int lowest = 255;
  FbPoint spot = {};
  for (int y = means.height - 1; y > 0; --y) {
    for (int x = 0; x < means.width; ++x) {
      if (means.At(x, y) < lowest) lowest = means.At(x, y), spot = {x, y};
    }
  }
  if (lowest == 255) return std::nullopt;
  const auto run = [&](int dx, int dy) {
    int length = 0;
    for (int x = spot.x + dx, y = spot.y + dy;
         length < size - 1 && means.Contains(x, y) && means.At(x, y) <= lowest + 1;
         x += dx, y += dy)
      ++length;
    return length;
  };
  return FbPoint{spot.x + (run(1, 0) - run(-1, 0)) / 2, spot.y + (run(0, 1) - run(0, -1)) / 2};
}

// The image by the quarter turn in which the eyes run most nearly from left to right, which is
// what the windows are laid out for.
class UprightView {
 public:
  UprightView(ConstPlane image, FbPoint left_eye, FbPoint right_eye) : image_(image) {
    const int dx = right_eye.x - left_eye.x, dy = right_eye.y - left_eye.y;
    right_ =
        std::abs(dx) >= std::abs(dy) ? FbPoint{dx < 0 ? -1 : 1, 0} : FbPoint{0, dy < 0 ? -1 : 1};
  }

  FbPoint FromImage(FbPoint p) const {
    return {p.x * right_.x + p.y * right_.y, p.y * right_.x - p.x * right_.y};
  }
  FbPoint ToImage(FbPoint p) const {
    return {p.x * right_.x - p.y * right_.y, p.y * right_.x + p.x * right_.y};
  }

  // False when the window does not lie in the image.
  bool Copy(FbPoint corner, Plane window) const {
    for (int y = 0; y < window.height; ++y) {
      for (int x = 0; x < window.width; ++x) {
        const FbPoint p = ToImage({corner.x + x, corner.y + y});
        if (!image_.Contains(p.x, p.y)) return false;
        window.At(x, y) = image_.At(p.x, p.y);
      }
    }
    return true;
  }

 private:
  ConstPlane image_;
  FbPoint right_;
};

// Q16, with 1 as its longer component. The points differ.
FbPoint Direction(FbPoint from, FbPoint to) {
  const int64_t dx = to.x - from.x, dy = to.y - from.y;
  const int64_t longer = std::max(std::abs(dx), std::abs(dy));
  return {int32_t(dx * kOneQ16 / longer), int32_t(dy * kOneQ16 / longer)};
}

// The window starts `lead` steps before the eye along `direction`, and scale + 1 steps above it.
std::optional<FbPoint> FindPupil(const UprightView& view, FbPoint eye, FbPoint direction, int lead,
                                 int scale) {
  const auto whole = [](int offset_q16) { return (offset_q16 >> 16) + (offset_q16 < 0); };
  const FbPoint corner = {eye.x + whole((scale + 1) * direction.y - lead * direction.x),
                          eye.y + whole(-(scale + 1) * direction.x - lead * direction.y)};
  const int side = WindowSide(scale), size = side / 3 + 1;
  uint8_t pixels[2][kMaxWindowSide * kMaxWindowSide];
  const Plane window(pixels[0], side, side), means(pixels[1], side, side);
  if (!view.Copy(corner, window)) return std::nullopt;
  FaSuppressBright(window, size);
  FaLocalMean(window, means, size);
  const std::optional<FbPoint> spot = DarkestSpot(means, size);
  return spot ? FbPoint{corner.x + spot->x, corner.y + spot->y} : eye;
}

}  // namespace

void FaSuppressBright(Plane window, int size) {
  const int before = (size + 1) / 2, after = size / 2;
  const int ring_area = Square(size + 1) - Square(before / 2 + after / 2 + 1);
  for (int y = before; y < window.height - after; ++y) {
    for (int x = before; x < window.width - after; ++x) {
      const int ring =
          SumAround(window, x, y, before, after) - SumAround(window, x, y, before / 2, after / 2);
      if (window.At(x, y) > ring / ring_area + kGlintContrast) window.At(x, y) = ring / ring_area;
    }
  }
}

void FaLocalMean(ConstPlane source, Plane means, int size) {
  const int radius = size / 2;
  const int neighbours = std::max(Square(2 * radius + 1) - 1, 1);
  FillPlane(means, 255);
  for (int y = radius; y < source.height - radius; ++y) {
    for (int x = radius; x < source.width - radius; ++x)
      means.At(x, y) = (SumAround(source, x, y, radius, radius) - source.At(x, y)) / neighbours;
  }
}

bool RefineEyes(ConstPlane image, FaFaceInput& face) {
  const auto is_known = [&](FbPoint p) { return p.x != 0 && p.y != 0 && image.Contains(p.x, p.y); };
  if (!std::ranges::all_of(face.eyes, is_known) || face.eyes[0] == face.eyes[1]) return false;
  const UprightView view(image, face.eyes[0], face.eyes[1]);
  const FbPoint left = view.FromImage(face.eyes[0]), right = view.FromImage(face.eyes[1]);
  const int scale = WindowScale(face.rect.width);

  const auto left_pupil = FindPupil(view, left, Direction(left, right), scale + 1, scale);
  if (!left_pupil || *left_pupil == right) return false;
  const auto right_pupil = FindPupil(view, right, Direction(*left_pupil, right), 2 * scale, scale);
  if (!right_pupil) return false;
  face.eyes[0] = view.ToImage(*left_pupil);
  face.eyes[1] = view.ToImage(*right_pupil);
  return std::ranges::all_of(face.eyes, is_known);
}

}  // namespace vxcam::face::age_gender
