#include "tests/support/drawn_face.h"

#include "engines/common/trigonometry.h"
#include "tests/support/scenes.h"

namespace vxcam::test {
namespace {

// clang-format off
constexpr FbPoint kLandmarks[62] = {
    {-45, -58}, {-88, -62}, {-140, -58}, {-170, -50}, {-152, -70}, {-92, -76},  // brows
    {45, -58}, {92, -76}, {152, -70}, {170, -50}, {140, -58}, {88, -62},
    {-56, 0}, {-84, 15}, {-116, 15}, {-144, 0}, {-116, -15}, {-84, -15},        // eyes
    {56, 0}, {84, -15}, {116, -15}, {144, 0}, {116, 15}, {84, 15},
    {-31, 48}, {0, 48}, {31, 48},                                               // nose
    {56, 134}, {26, 142}, {0, 143}, {-26, 142}, {-56, 134},
    {-88, 220}, {-64, 204}, {-26, 189}, {0, 186}, {26, 189}, {64, 204},         // lips
    {88, 220}, {64, 239}, {26, 257}, {0, 260}, {-26, 257}, {-64, 239},
    {0, 208}, {0, 220}, {0, 232},                                               // teeth
    {220, 56}, {216, 114}, {204, 170}, {183, 222}, {150, 272}, {106, 314},      // jaw
    {56, 340}, {0, 350}, {-56, 340},
    {-106, 314}, {-150, 272}, {-183, 222}, {-204, 170}, {-216, 114}, {-220, 56}};
// clang-format on

constexpr Ycc kBrow = {60, 120, 138};
constexpr Ycc kLashes = {55, 124, 134};
constexpr Ycc kSclera = {215, 126, 130};
constexpr Ycc kIris = {60, 118, 138};
constexpr Ycc kPupil = {20, 128, 128};
constexpr Ycc kGlint = {255, 128, 128};
constexpr Ycc kNostril = {90, 116, 148};
constexpr Ycc kLip = {115, 116, 170};
constexpr Ycc kTooth = {190, 116, 134};
constexpr Ycc kRash = {138, 110, 170};
constexpr Ycc kGloss = {240, 124, 134};

// A position in face units, and the shapes that it can be in.
struct Spot {
  // 0 in the ellipse's centre and 1 on its rim.
  double Radial(double cx, double cy, double rx, double ry) const {
    return Square((x - cx) / rx) + Square((y - cy) / ry);
  }
  bool InDisc(double cx, double cy, double r) const { return Radial(cx, cy, r, r) < 1; }

  // Between two parabolas that meet `reach` to either side of the centre.
  bool InLens(double cx, double cy, double reach, double up, double down) const {
    const double bulge = 1 - Square((x - cx) / reach);
    return bulge > 0 && y > cy - up * bulge && y < cy + down * bulge;
  }

  double x;
  double y;
};

// Solid in the middle, and fading toward the rim.
Ycc Dab(Ycc ground, Ycc paint, double radial) {
  const double weight = std::clamp(1.5 * (1 - radial), 0.0, 1.0);
  const auto mix = [weight](int a, int b) { return uint8_t(a + (b - a) * weight + 0.5); };
  return {mix(ground.y, paint.y), mix(ground.cb, paint.cb), mix(ground.cr, paint.cr)};
}

// The face is symmetric but for its marks.
Ycc FaceColor(Spot spot) {
  constexpr double kOpening = DrawnFace::kLidOpening;
  const Spot half = {std::abs(spot.x), spot.y};
  if (half.InLens(100, 0, 44, kOpening, kOpening)) {
    if (half.InDisc(104, -5, 3)) return kGlint;
    if (half.InDisc(100, 0, 8)) return kPupil;
    return half.InDisc(100, 0, DrawnFace::kIrisRadius) ? kIris : kSclera;
  }
  if (half.InLens(100, 0, 46, kOpening + 3, 0)) return kLashes;
  if (half.InLens(108, -54, 64, 22, -8)) return kBrow;
  if (half.Radial(24, 134, 12, 6) < 1 || spot.InDisc(DrawnFace::kMole.x, DrawnFace::kMole.y, 5)) {
    return kNostril;
  }
  if (half.InLens(0, 220, 72, 12, 12)) return kTooth;
  if (half.InLens(0, 220, 88, 34, 40)) return kLip;
  return Dab(Dab(DrawnFace::kSkin, kRash, spot.Radial(130, 120, 16, 16)), kGloss,
             spot.Radial(0, -120, 36, 30));
}

}  // namespace

DrawnFace::DrawnFace(FbPoint between_eyes, int eye_distance, int roll)
    : origin_(between_eyes), eye_distance_(eye_distance), roll_(roll) {
  std::ranges::transform(kLandmarks, landmarks.begin(),
                         [&](FbPoint point) { return Place(point); });
}

FbPoint DrawnFace::Place(FbPoint point) const {
  const auto [cos, sin] = Rotation::Clockwise(roll_);
  const auto pixels = [&](int64_t units_q16) {
    return int(RoundShiftAway(units_q16 * eye_distance_ / 200, 16));
  };
  return {origin_.x + pixels(cos * point.x - sin * point.y),
          origin_.y + pixels(sin * point.x + cos * point.y)};
}

FbRect DrawnFace::Place(FbRect rect) const {
  const FbPoint corners[] = {Place(FbPoint{rect.x, rect.y}), Place(FbPoint{Right(rect), rect.y}),
                             Place(FbPoint{rect.x, Bottom(rect)}),
                             Place(FbPoint{Right(rect), Bottom(rect)})};
  const auto [left, right] = std::ranges::minmax(corners, {}, &FbPoint::x);
  const auto [top, bottom] = std::ranges::minmax(corners, {}, &FbPoint::y);
  return {left.x, top.y, right.x - left.x, bottom.y - top.y};
}

FbFace DrawnFace::Record(int id) {
  const auto square = [&](FbPoint centre, int side) {
    const auto [x, y] = Place(centre);
    return FbRect{x - Scale(side) / 2, y - Scale(side) / 2, Scale(side), Scale(side)};
  };
  return {.size = sizeof(FbFace),
          .id = id,
          .rect = square({0, 100}, 400),
          .roll = roll_,
          .eyes = {square(kIrises[0], kEyeSquare), square(kIrises[1], kEyeSquare)},
          .landmarks = landmarks.data(),
          .landmark_count = kFbLandmarkSlots};
}

Ycc DrawnFace::ColorAt(int x, int y) const {
  const auto [cos, sin] = Rotation::Clockwise(roll_);
  const double units = 200.0 / eye_distance_ / kOneQ16;
  const double dx = (x - origin_.x) * units;
  const double dy = (y - origin_.y) * units;
  const Spot spot = {cos * dx + sin * dy, cos * dy - sin * dx};
  return spot.Radial(0, 60, 220, 290) < 1 ? FaceColor(spot) : kBackground;
}

DrawnPicture::DrawnPicture(GT_FMT format, std::initializer_list<DrawnFace> faces, int width,
                           int height) {
  OwnedImage model;
  EXPECT_EQ(model.Allocate(SystemHeap(), width, height, format), kFbOk);
  layout_ = *model;
  for (int i = 0; i < PlaneCount(format); ++i) {
    planes_.emplace_back(PlaneBytes(layout_, i).width, PlaneBytes(layout_, i).height);
  }

  const auto paint = [&](Channel channel, uint8_t Ycc::*component, double noise, uint32_t seed) {
    TestPlane samples(channel.width, channel.height, DrawnFace::kBackground.*component);
    for (const DrawnFace& face : faces) {
      const FbRect head = Intersect(face.Place({-222, -232, 444, 584}), {0, 0, width, height});
      for (int y = head.y >> channel.shift_y; y < Bottom(head) >> channel.shift_y; ++y) {
        for (int x = head.x >> channel.shift_x; x < Right(head) >> channel.shift_x; ++x) {
          const Ycc color = face.ColorAt(x << channel.shift_x, y << channel.shift_y);
          if (color != DrawnFace::kBackground) samples.At(x, y) = color.*component;
        }
      }
    }
    AddNoise(samples, noise, seed);
    for (int y = 0; y < channel.height; ++y) {
      const uint8_t* row = samples.view().Row(y);
      for (int x = 0; x < channel.width; ++x) channel.At(x, y) = row[x];
    }
  };
  paint(View().y, &Ycc::y, 4, 1);
  paint(View().cb, &Ycc::cb, 2, 2);
  paint(View().cr, &Ycc::cr, 2, 3);
}

FbImage DrawnPicture::image() {
  FbImage image = layout_;
  for (size_t i = 0; i < planes_.size(); ++i) image.planes[i].data = planes_[i].data();
  return image;
}

YccView DrawnPicture::View() const { return YccView::Of(const_cast<DrawnPicture*>(this)->image()); }

TestPlane DrawnPicture::Samples(Channel YccView::*component, FbRect rect) const {
  const Channel channel = View().*component;
  rect = Intersect(rect, {0, 0, layout_.width, layout_.height});
  const FbPoint first = {rect.x >> channel.shift_x, rect.y >> channel.shift_y};
  return TestPlane::Generate(rect.width >> channel.shift_x, rect.height >> channel.shift_y,
                             [&](int x, int y) { return channel.At(first.x + x, first.y + y); });
}

FbRect DrawnPicture::ChangesFrom(const DrawnPicture& other) const {
  const YccView mine = View();
  const YccView theirs = other.View();
  FbPoint low = {INT32_MAX, INT32_MAX};
  FbPoint high = {-1, -1};
  for (int y = 0; y < layout_.height; ++y) {
    for (int x = 0; x < layout_.width; ++x) {
      if (mine.Pixel(x, y) == theirs.Pixel(x, y)) continue;
      low = {std::min(low.x, x), std::min(low.y, y)};
      high = {std::max(high.x, x), std::max(high.y, y)};
    }
  }
  return high.x < 0 ? FbRect{} : FbRect{low.x, low.y, high.x - low.x + 1, high.y - low.y + 1};
}

}  // namespace vxcam::test
