// A call of the beautifier on one analysed face, with eyes 80 pixels apart.
#pragma once

#include <optional>

#include "engines/beauty/context/retouch_context.h"
#include "engines/beauty/geometry/points.h"
#include "tests/support/measure.h"
#include "tests/support/scenes.h"
#include "tests/support/test_heap.h"

namespace vxcam::beauty {

struct WarpCall {
  static constexpr FbPoint kCentre = {200, 180};
  static constexpr FbPoint kEyes[] = {{160, 140}, {240, 140}};
  static constexpr int kIrisRadius = 10;

  // The same noise in every format.
  explicit WarpCall(GT_FMT format = kFbFormatNv12, int roll = 0, Size size = {400, 380}) {
    EXPECT_EQ(pixels.Allocate(SystemHeap(), size.width, size.height, format), kFbOk);
    EXPECT_EQ(picture.FbPrepareImage(nullptr, &*pixels), kFbOk);
    for (int seed = 1; const Channel& channel : {picture.ycc.y, picture.ycc.cb, picture.ycc.cr}) {
      const test::TestPlane noise = test::RandomPlane(channel.width, channel.height, seed++);
      Paint(channel, [&](int x, int y) { return noise.At(x, y); });
    }
    settings.levels[kFbEyeEnlarging] = settings.levels[kFbFaceReshaping] = 255;

    // As analysed on a copy of twice the size.
    FbFace& face = faces[0].face;
    face.rect = {120, 100, 160, 160};
    analysis.eye_pair = {.face_width = 320, .accepted = true};
    analysis.face_box = {
        -240, 240, 320, 320, {}, {{{-320, -320}, {320, -320}, {320, 320}, {-320, 320}}}, true};
    for (FbPoint& corner : analysis.face_box.corners) corner = FbRotatePoint(corner, {}, -roll);
    for (int i = 0; i < 2; ++i) {
      const auto [x, y] = FbRotatePoint(kEyes[i], kCentre, -roll);
      face.eyes[i] = {x - 15, y - 15, 30, 30};
      analysis.eye_pair.eyes[i] = {{}, true, {2 * (x - 120), 2 * (y - 100)}, 2 * kIrisRadius};
    }
    faces[0].analysis = &analysis;
  }

  template <typename Sample>
  static void Paint(const Channel& channel, Sample sample) {
    for (int y = 0; y < channel.height; ++y) {
      for (int x = 0; x < channel.width; ++x) channel.At(x, y) = uint8_t(sample(x, y));
    }
  }

  // Of the whole image, or of a part that starts on a chroma sample.
  uint32_t Checksum(std::optional<FbRect> part = {}) const {
    const FbImage image = part ? CropImage(*pixels, *part) : *pixels;
    uint32_t sum = 0;
    for (int i = 0; i < PlaneCount(image.format); ++i)
      sum = sum * 31 + test::Checksum(PlaneBytes(image, i));
    return sum;
  }

  test::TestHeap heap;
  OwnedImage pixels;
  PreparedImage picture;
  Settings settings;
  FbFaceCache analysis;
  FbFaceWork faces[2];  // the second is empty
  RetouchContext context = {&heap, settings, picture, faces};
};

}  // namespace vxcam::beauty
