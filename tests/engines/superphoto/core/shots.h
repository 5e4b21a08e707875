// A scene with places to measure, and handheld bursts of it.
#pragma once

#include "engines/superphoto/core/geometry.h"
#include "tests/support/measure.h"
#include "tests/support/scenes.h"

namespace vxcam::superphoto {

using test::ChromaOf;
using test::LumaOf;
using Shots = std::vector<Picture>;

inline constexpr Size kSceneSize = {640, 480};
inline constexpr double kNoise = 6;
// U and V differ from each other and from neutral 128, so swapped or lost chroma shows up in the
// means.
inline constexpr int kGray = 128, kU = 90, kV = 170;

// Two gray patches; a bright line, three pixels wide, runs down the middle of the second.
inline constexpr FbRect kPatch = {96, 96, 96, 96};
inline constexpr FbRect kLinePatch = {400, 280, 96, 96};
inline constexpr int kLineContrast = 100;

// What stays inside the first patch however a burst is cropped.
inline constexpr FbRect kFlat = {116, 116, 56, 56};

// Multiplying before dividing keeps fractions usable: 5 * 3 / 2 is 7, where 3 / 2 taken first
// would leave 5.
constexpr FbRect Scaled(FbRect rect, int times, int over = 1) {
  return {rect.x * times / over, rect.y * times / over, rect.width * times / over,
          rect.height * times / over};
}

inline Picture Scene(Size size = kSceneSize) {
  Picture scene(size.width, size.height);
  const Plane luma = LumaOf(scene);
  CopyPlane(test::TexturedPlane(size.width, size.height, 1), luma);
  const auto paint = [&](FbRect rect, int level) {
    // Clipping to the plane lets small scenes use the same painting code. At 320 by 240 the line
    // patch lies wholly outside and nothing of it is drawn.
    FillPlane(luma.Crop(Intersect(rect, luma.bounds())), level);
  };
  paint(kPatch, kGray);
  paint(kLinePatch, kGray);
  paint({kLinePatch.x + 47, kLinePatch.y, 3, kLinePatch.height}, kGray + kLineContrast);
  // Chroma is interleaved with V first, so even bytes are V and odd bytes U, half as many bytes in
  // all as there are luma pixels.
  for (int i = 0; i < size.area() / 2; ++i) scene.chroma()[i] = i % 2 ? kU : kV;
  return scene;
}

// The scene moved up and to the left by even amounts.
inline Picture Shot(const Picture& scene, FbPoint shift, double noise, uint32_t seed) {
  Picture shot = scene;
  for (int y = 0; y < scene.height; ++y) {
    for (int x = 0; x < scene.width; ++x) {
      LumaOf(shot).At(x, y) = LumaOf(scene).ClampedAt(x + shift.x, y + shift.y);
      // The column is limited to the last pair while keeping its parity. In a row of 640 with a
      // shift of 8, column 636 reads 638 and 637 reads 639; plain clamping would give U to both.
      // Odd shifts would swap U and V for the same reason.
      ChromaOf(shot).At(x, y / 2) = ChromaOf(scene).ClampedAt(
          std::min(x + shift.x, scene.width - 2 + x % 2), (y + shift.y) / 2);
    }
  }
  // Luma and chroma are treated as one plane of one and a half heights, so one call puts noise on
  // both.
  test::AddNoise({shot.luma(), shot.width, shot.height * 3 / 2}, noise, seed);
  return shot;
}

inline constexpr FbPoint kShakes[] = {{4, 4}, {0, 8}, {8, 0}, {0, 0}, {8, 4}};

inline Shots ShakenShots(const Picture& scene, int count = 5) {
  Shots shots;
  // Each frame has its own seed, so the noise is independent between frames yet the same on every
  // run. Shifts repeat after five frames, the noise does not.
  for (int i = 0; i < count; ++i) shots.push_back(Shot(scene, kShakes[i % 5], kNoise, i + 1));
  return shots;
}

inline Shots StillShots(const Picture& scene, int count = 5) {
  Shots shots;
  for (int i = 0; i < count; ++i) shots.push_back(Shot(scene, {}, kNoise, i + 1));
  return shots;
}

// Y, U and V inside a rectangle of luma pixels.
inline std::array<test::TestPlane, 3> Components(const Picture& picture, FbRect rect) {
  const auto chroma = [&](int offset) {
    return test::TestPlane::Generate(rect.width / 2, rect.height / 2, [&](int x, int y) {
      return ChromaOf(picture).At((rect.x / 2 + x) * 2 + offset, rect.y / 2 + y);
    });
  };
  // Offset 1 picks U and offset 0 picks V, which gives the order Y, U, V that callers index by.
  return {test::TestPlane(LumaOf(picture).Crop(rect)), chroma(1), chroma(0)};
}

// This only makes sense inside the gray patches, since the expected means are the patch's own
// levels.
inline void ExpectFlat(const Picture& picture, FbRect rect, double most_noise, double most_drift) {
  const auto components = Components(picture, rect);
  for (int i = 0; i < 3; ++i) {
    EXPECT_LE(test::Deviation(components[i]), most_noise) << "YUV"[i];
    EXPECT_NEAR(test::Mean(components[i]), (std::array{kGray, kU, kV}[i]), most_drift) << "YUV"[i];
  }
}

// The line's column means above gray, and where they peak.
struct LineProfile {
  LineProfile(const Picture& picture, int scale = 1) {
    // The window starts 16 columns and 20 rows inside the patch, so a shifted or slightly enlarged
    // picture still shows only gray and the line. Unscaled it covers columns 416 to 479, with the
    // line at 447 to 449.
    const FbRect rect = Scaled({kLinePatch.x + 16, kLinePatch.y + 20, 64, 56}, scale);
    std::vector<double> levels;
    for (int x = rect.x; x < Right(rect); ++x)
      levels.push_back(test::Mean(LumaOf(picture).Crop({x, rect.y, 1, rect.height})) - kGray);
    const int top = int(std::ranges::max_element(levels) - levels.begin());
    peak = levels[top];
    column = rect.x + top;
    for (int x = 0; x < rect.width; ++x) {
      // Columns within three pixels of the peak belong to the line itself. Beyond them the largest
      // departure from gray, brighter or darker, counts as an echo, which catches both a second
      // copy of the line and a sharpening halo.
      if (std::abs(x - top) > 3 * scale) echo = std::max(echo, std::abs(levels[x]));
    }
  }

  double peak;
  int column;
  double echo = 0;
};

}  // namespace vxcam::superphoto
