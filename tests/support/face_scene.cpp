/*
 * Resamples a photograph into a test picture so that its face lands on a given centre, side and
 * roll. FaceScene fills a flat background and hands it to DrawPortrait, which runs DrawPlane over
 * the luma and then the chroma. Points are complex numbers, so one multiplication both scales and
 * turns.
 */
#include "tests/support/face_scene.h"

#include <cmath>
#include <complex>
#include <numbers>

#include "tests/support/scenes.h"

namespace vxcam::test {
namespace {

using Point = std::complex<double>;

constexpr FacePlacement kInPortrait = {265.5, 229.5, 163.5, -2.4};

Point CentreOf(FacePlacement face) { return {face.x, face.y}; }

// One side of the square, along the eye line.
Point AxisOf(FacePlacement face) {
  return std::polar(face.side, face.roll * std::numbers::pi / 180);
}

// Averages `source` over each pixel of `target` that it reaches. A pixel is `bytes` bytes, and
// covers as many luma pixels each way.
void DrawPlane(ConstPlane source, Plane target, int bytes, FacePlacement face) {
  // Takes an offset in the target back to one in the photograph: a face of side 65.4 gives a
  // length of 2.5, so 4 taps each way and 16 samples a pixel.
  const Point zoom = AxisOf(kInPortrait) / AxisOf(face);
  const int taps = int(std::abs(zoom)) + 2;
  for (int y = 0; y < target.height; ++y) {
    for (int byte = 0; byte < target.width; ++byte) {
      int sum = 0, count = 0;
      for (; count < taps * taps; ++count) {
        const Point at(byte / bytes + (count % taps + 0.5) / taps, y + (count / taps + 0.5) / taps);
        const Point from = (at * double(bytes) - CentreOf(face)) * zoom + CentreOf(kInPortrait);
        // Floor, where truncation would pull -0.5 into column 0; the remainder keeps each chroma
        // component with its own kind.
        const int column = int(std::floor(from.real() / bytes)) * bytes + byte % bytes;
        const int row = int(std::floor(from.imag() / bytes));
        if (!source.Contains(column, row)) break;
        sum += source.At(column, row);
      }
      // A tap outside the photograph ended the loop early, and such a pixel keeps what the picture
      // had.
      if (count == taps * taps) target.At(byte, y) = uint8_t((sum + count / 2) / count);
    }
  }
}

}  // namespace

FbRect FacePlacement::box() const {
  return {int(x - side / 2), int(y - side / 2), int(side), int(side)};
}

FbPoint FacePlacement::eye(bool on_right) const {
  const Point at = CentreOf(*this) + AxisOf(*this) * Point(on_right ? 0.25 : -0.25, -0.25);
  return {int(at.real()), int(at.imag())};
}

void DrawPortrait(Picture& picture, FacePlacement face) {
  const Picture portrait = Portrait();
  DrawPlane(LumaOf(portrait), LumaOf(picture), 1, face);
  DrawPlane(ChromaOf(portrait), ChromaOf(picture), 2, face);
}

Picture FaceScene(FacePlacement face, int width, int height) {
  Picture picture(width, height, 110);
  for (int i = 0; i < width * height / 2; ++i) picture.chroma()[i] = i % 2 ? 140 : 120;
  DrawPortrait(picture, face);
  return picture;
}

double Overlap(FbRect a, FbRect b) {
  const auto area = [](FbRect rect) { return double(rect.width) * rect.height; };
  const double shared = area(Intersect(a, b));
  // The shared part lies in both areas, so it comes off once.
  return shared / (area(a) + area(b) - shared);
}

}  // namespace vxcam::test
