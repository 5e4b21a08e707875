// A drawn face before and after the beautifier, and parameters that make every feature show.
#pragma once

#include "tests/engines/beauty/test_beautifier.h"
#include "tests/support/measure.h"

namespace vxcam::beauty {

// These features at level 255, and no other.
inline FbParams ParamsFor(FeatureMask features) {
  // Each block of parameters begins with its own size, followed by the level.
  constexpr FbLevelParams kFull = {sizeof(FbLevelParams), 255};
  FbParams params = BlankParams();
  params.teeth_whitening = params.eye_enhancement = params.eye_enlarging = params.spot_removal =
      params.face_reshaping = params.eye_crescent = params.red_spots = kFull;
  params.skin_smoothing = {sizeof(FbSkinSmoothingParams), 255, 2, 1};
  params.skin_tone = {sizeof(FbSkinToneParams), 255, 1, 1};
  params.cheek_color = {sizeof(FbCheekParams), 255, {250, 60, 80}};
  params.eye_rings = {sizeof(FbEyeRingParams), 255, 1};
  params.eyelashes = {sizeof(FbEyelashParams), 255, 2, 2};
  params.eye_shadow = {
      sizeof(FbEyeShadowParams), 255, 1, {{90, 90, 220}, {60, 40, 200}, {0, 0, 120}}};
  params.lip_color = params.lip_liner = {sizeof(FbLipParams), 255, 0, {255, 0, 0}};
  params.eyeliner = params.lip_sharpening = {sizeof(FbStyleParams), 255, 3};
  // All the features are filled in first and the unwanted ones removed here, so a new feature
  // needs its values above before a test can ask for it.
  KeepOnlyFeatures(features, params);
  return params;
}

// The face's record, cut to a picture that the face may reach out of.
inline FbFace RecordWithin(test::DrawnFace& face, int width, int height) {
  // Only the three rectangles are cut; the landmarks stay where the face was drawn, even beyond
  // the border.
  FbFace record = face.Record();
  for (FbRect* rect : {&record.rect, &record.eyes[0], &record.eyes[1]})
    *rect = Intersect(*rect, {0, 0, width, height});
  return record;
}

inline uint32_t ChecksumOf(const test::DrawnPicture& picture) {
  // The weights differ so that swapping the two chroma planes changes the sum. Overflow simply
  // wraps, as the type is unsigned.
  return Checksum(picture.Y()) + 3 * Checksum(picture.Cb()) + 5 * Checksum(picture.Cr());
}

using ComponentOfPicture = test::TestPlane (test::DrawnPicture::*)(FbRect) const;
// Pointers to methods of the picture, used to choose a component; these are not the values of the
// Component enumeration.
inline constexpr ComponentOfPicture kY = &test::DrawnPicture::Y;
inline constexpr ComponentOfPicture kCb = &test::DrawnPicture::Cb;
inline constexpr ComponentOfPicture kCr = &test::DrawnPicture::Cr;

// Parts of the face are given in its own units.
struct Portrait {
  static Portrait Large() {
    // Drawn once and then copied into each portrait, so tests may change their copy freely.
    static const test::DrawnPicture picture(kFbFormatNv21, {test::DrawnFace()});
    return {test::DrawnFace(), picture};
  }
  static Portrait Small(GT_FMT format = kFbFormatNv21) {
    const test::DrawnFace face({200, 120}, 70);
    return {face, test::DrawnPicture(format, {face}, 400, 300)};
  }

  FbStatus Retouch(const FbParams& params) {
    // Starting again from `before` makes calls independent: a test can retouch the same portrait
    // many times without effects adding up.
    after = before;
    run = TestBeautifier(params).Process(after.image(), {face.Record()});
    return run.status;
  }

  // The change of a component's mean.
  double Rise(ComponentOfPicture component, FbRect part) const {
    return Mean((after.*component)(face.Place(part))) - Mean((before.*component)(face.Place(part)));
  }
  double Roughness(FbRect part) const {
    // A ratio, where 2 means twice the contrast. The part must have some variation before
    // retouching, or the divisor is 0.
    return Deviation(after.Y(face.Place(part))) / Deviation(before.Y(face.Place(part)));
  }
  bool ChangedOnlyWithin(FbRect part) const {
    const FbRect changes = after.ChangesFrom(before);
    // The common area equals the bounds of the changes only if those lie wholly inside the part.
    return Intersect(changes, face.Place(part)) == changes;
  }
  bool KeptItsChroma() const { return after.Cb() == before.Cb() && after.Cr() == before.Cr(); }

  test::DrawnFace face;
  test::DrawnPicture before;
  // Must follow `before`, which it copies. The factories give only the face and the first picture
  // and leave the rest to these defaults.
  test::DrawnPicture after = before;
  TestBeautifier::Run run = {};
};

}  // namespace vxcam::beauty
