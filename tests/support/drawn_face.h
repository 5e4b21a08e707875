// A drawn face with everything that the beautifier looks for, the same on every machine.
//
//   DrawnFace face;                       // upright, in the middle of 1280 x 960
//   DrawnPicture picture(kFbFormatNv21, {face});
//   const DrawnPicture before = picture;
//   const FbFace record = face.Record();
//   ...
//   EXPECT_LT(Mean(picture.Y(face.Place(DrawnFace::kShine))), ...);
#pragma once

#include <array>
#include <initializer_list>
#include <vector>

#include "engines/common/ycc_view.h"
#include "tests/support/test_plane.h"
#include "vxcam/beauty.h"

namespace vxcam::test {

class DrawnFace {
 public:
  // Face units: the origin is between the eyes, which are 200 apart; y runs toward the chin.
  // Each rectangle lies wholly on what it names.
  static constexpr FbPoint kIrises[] = {{-100, 0}, {100, 0}};
  static constexpr int kIrisRadius = 20;
  static constexpr int kLidOpening = 17;  // above and below the iris's centre
  static constexpr FbPoint kMole = {70, -130};
  static constexpr FbRect kCheek = {-170, 80, 60, 60};  // plain skin
  static constexpr FbRect kBlotch = {124, 114, 12, 12};
  static constexpr FbRect kShine = {-10, -130, 20, 20};
  static constexpr FbRect kUpperLip = {-30, 194, 60, 10};
  static constexpr FbRect kTeeth = {-30, 214, 60, 12};
  static constexpr FbRect kLowerLip = {-30, 238, 60, 14};

  static constexpr Ycc kSkin = {150, 112, 150};
  static constexpr Ycc kBackground = {100, 180, 116};

  // The roll is a multiple of 5 degrees, clockwise. The head reaches 220 units to each side, 230 up
  // and 350 down, and may leave the picture.
  explicit DrawnFace(FbPoint between_eyes = {640, 400}, int eye_distance = 200, int roll = 0);

  // From face units to the picture; a rectangle gives its upright bounds.
  FbPoint Place(FbPoint point) const;
  FbRect Place(FbRect rect) const;
  int Scale(int length) const { return length * eye_distance_ / 200; }

  // As the engine would describe it: a square of 400 units and eye squares of kEyeSquare. The
  // record points to this object's `landmarks`.
  FbFace Record(int id = 1);
  static constexpr int kEyeSquare = 100;

  std::array<FbPoint, kFbLandmarkSlots> landmarks = {};  // the first 62 are set

 private:
  friend class DrawnPicture;

  Ycc ColorAt(int x, int y) const;  // kBackground beside the head

  FbPoint origin_;
  int eye_distance_;
  int roll_;
};

// Faces before a blue wall, with noise of deviation 4 in luma and 2 in chroma. Any 8-bit YCbCr
// format; the samples do not depend on their layout. A copy has its own pixels.
class DrawnPicture {
 public:
  DrawnPicture(GT_FMT format, std::initializer_list<DrawnFace> faces, int width = 1280,
               int height = 960);

  FbImage image();

  // Copies of the samples under a rectangle of pixels; of all, by default.
  TestPlane Y(FbRect rect = kEverything) const { return Samples(&YccView::y, rect); }
  TestPlane Cb(FbRect rect = kEverything) const { return Samples(&YccView::cb, rect); }
  TestPlane Cr(FbRect rect = kEverything) const { return Samples(&YccView::cr, rect); }

  // The bounds of the pixels that differ in any component; all zero when none does.
  FbRect ChangesFrom(const DrawnPicture& other) const;

  bool operator==(const DrawnPicture& other) const { return planes_ == other.planes_; }

 private:
  static constexpr FbRect kEverything = {0, 0, INT32_MAX, INT32_MAX};

  YccView View() const;
  TestPlane Samples(Channel YccView::*component, FbRect rect) const;

  FbImage layout_;
  std::vector<TestPlane> planes_;
};

}  // namespace vxcam::test
