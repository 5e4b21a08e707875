// Masks of the lips, drawn from a face's landmarks at a reduced scale of the whole image.
#pragma once

#include "engines/beauty/context/prepared_image.h"
#include "engines/beauty/geometry/landmarks.h"
#include "engines/beauty/geometry/spline.h"

namespace vxcam::beauty {

// Each runs from the mouth's left corner to its right one.
inline constexpr uint8_t kUpperLipTop[] = {32, 33, 34, 35, 36, 37, 38};
inline constexpr uint8_t kUpperLipBottom[] = {32, 62, 63, 64, 38};
inline constexpr uint8_t kLowerLipTop[] = {32, 65, 66, 67, 38};
inline constexpr uint8_t kLowerLipBottom[] = {32, 43, 42, 41, 40, 39, 38};

// Image pixels per pixel of a whole-image mask, for a mouth or an eye of this length.
int MakeupMaskStep(int length, Size image);

// What lip make-up may change: the outer lips and a fifth more on each side. All fields are even.
FbRect LipRect(const Landmarks& landmarks, Size image);

// Mask pixels first ... end - 1.
struct Extent {
  int first;
  int end;
};

// Lets one drawing routine serve every roll: positions count along the mouth and across it, in
// mask pixels. The landmarks outlive the canvas.
class LipCanvas {
 public:
  LipCanvas(const Landmarks& landmarks, Size image);

  // Makes the mask, all 0. kFbNoMemory, or kFbBadArgument for an image below one step.
  [[nodiscard]] FbStatus Allocate(FbHeap* heap);

  int step() const { return step_; }  // image pixels per mask pixel, a power of two
  bool along_x() const { return along_x_; }

  // Whether the upper lip has the smaller positions across the mouth.
  bool upper_lip_first() const;

  // From corner to corner.
  Extent Length() const;

  Spline Curve(std::span<const uint8_t> slots) const;

  // Where a curve is at `along`, kept off the mask's outermost pixels.
  int Across(const Spline& curve, int along) const;

  // Sets to 255 what lies in the mask.
  void Paint(Extent along, Extent across) const;

  // Blurs the surroundings of the lips 3 x 3, `passes` times, and hands the mask over.
  [[nodiscard]] FbStatus Finish(FbHeap* heap, int passes, OwnedPlane* mask);

 private:
  const Landmarks& landmarks_;
  const Size image_;
  int step_;
  bool along_x_;
  OwnedPlane mask_;
};

// 255 on both lips, with soft edges, and 0 elsewhere and between them. The landmarks include the
// inner lips (FbFacePartGeometry). Fails as LipCanvas::Allocate does, leaving `mask` alone.
[[nodiscard]] FbStatus FbFacePartMasks(FbHeap* heap, const Landmarks& landmarks, Size image,
                                       OwnedPlane* mask);

}  // namespace vxcam::beauty
