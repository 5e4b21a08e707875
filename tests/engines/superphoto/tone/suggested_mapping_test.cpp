/*
 * Checks the display mapping suggested for a picture that was itself shown through a current
 * mapping. The scenes are gamma-coded with the same gamma as the mapping passed in, so a right
 * answer undoes that gamma first and depends on the scene alone. Fixed gammas, extreme settings
 * and flat or empty pictures cover the remaining paths.
 */
#include <cmath>

#include "engines/superphoto/tone/gamma.h"
#include "tests/support/scenes.h"
#include "vxcam/superphoto_tone.h"

namespace vxcam {
namespace {

using test::TestPlane;
using Mapping = std::array<uint8_t, VD_MAPPING_SIZE>;

uint8_t Power(int level, double gamma) {
  return uint8_t(0.5 + 255 * std::pow(level / 255.0, gamma));
}

// Entry j stands for level 4j, so entry 16 is level 64.
Mapping Gamma(double gamma) {
  Mapping mapping;
  for (int j = 0; j < VD_MAPPING_SIZE; ++j) mapping[j] = Power(4 * j, gamma);
  return mapping;
}

// The same array is both the current mapping and the output, so a call that writes nothing returns
// the mapping it was given.
Mapping Suggest(const TestPlane& image, Mapping current, int type, int level, int strength) {
  VDGetSuggestedMapping(image.data(), 0, image.width(), image.height(), current.data(),
                        current.data(), level, type, strength);
  return current;
}

// Levels 16 ... 112 evenly, seen through a gamma.
TestPlane Scene(double gamma) {
  return TestPlane::Generate(97 * 8, 400, [=](int x, int) { return Power(16 + x / 8, gamma); });
}

TEST(SuggestedMapping, FixedGammasIgnoreTheSceneAndUnknownTypesWriteNothing) {
  const TestPlane image = Scene(1);
  for (const auto& [type, gamma] : {std::pair(4, 0.5), {5, 0.75}, {6, 1}, {7, 2}, {-1, 2}})
    EXPECT_EQ(Suggest(image, Gamma(2), type, 0, 0), Gamma(gamma)) << type;
}

TEST(SuggestedMapping, DependsOnTheSceneAndNotOnHowItWasShown) {
  const struct {
    int type, strength, at_median;
  } cases[] = {{0, 10, 128}, {0, 0, 97}, {1, 10, 128}, {2, 10, 153}, {3, 10, 172}, {3, 0, 96}};
  for (const auto& [type, strength, at_median] : cases) {
    for (const double shown : {1.0, 0.6}) {
      // Level 64 is the median of 16 to 112, which makes entry 16 the one that shows where the
      // median went.
      EXPECT_NEAR(Suggest(Scene(shown), Gamma(shown), type, 10, strength)[16], at_median, 4)
          << type << " " << shown;
    }
  }
  const Mapping stretched = Suggest(Scene(1), Gamma(1), VD_MAPPING_STRETCHED_GAMMA, 10, 10);
  EXPECT_EQ(stretched[4], 0);
  // Entry 4 is level 16, the darkest in the scene. Entry 29 is level 116, the first entry above
  // the brightest, 112.
  EXPECT_EQ(stretched[29], 255);
  EXPECT_EQ(Suggest(Scene(1), Gamma(1), VD_MAPPING_MEDIAN_GAMMA, 0, 10)[16], 70);  // a tenth of it
}

TEST(SuggestedMapping, DegenerateScenesAndWildSettingsGiveRisingMappings) {
  for (const TestPlane& image :
       {TestPlane(0, 0), TestPlane(64, 64, 0), TestPlane(64, 64, 90), TestPlane(64, 64, 255)}) {
    for (int type = 0; type < 4; ++type) {
      // The all-zero mapping cannot be inverted, since each level was shown as 0.
      for (const Mapping& current : {Gamma(1), Mapping{}}) {
        const Mapping mapping = Suggest(image, current, type, 10, 10);
        EXPECT_TRUE(std::ranges::is_sorted(mapping));
        // Settings above 10 act as 10 and those below 0 as 0.
        EXPECT_EQ(Suggest(image, current, type, INT32_MAX, INT32_MAX), mapping);
        EXPECT_EQ(Suggest(image, current, type, -9, -9), Suggest(image, current, type, 0, 0));
      }
    }
  }
  EXPECT_EQ(Suggest(TestPlane(64, 64, 0), Gamma(1), 0, 10, 10), Gamma(0.4));
}

TEST(SuggestedMapping, TheGammaTendsToItsBoundsAtAndBeyondTheEnds) {
  // The gamma solves level ^ gamma = 0.5: 0.25 gives 0.5, while 0.1 would give 0.30 and 0.6 would
  // give 1.36, which the bounds cut. At 0 and 1 the logarithm is infinite or zero, so the bounds
  // must be reached without a usable quotient.
  const std::pair<float, float> cases[] = {{-1, 0.4f}, {0, 0.4f},    {0.1f, 0.4f}, {0.25f, 0.5f},
                                           {0.5f, 1},  {0.6f, 1.2f}, {1, 1.2f},    {1.5f, 1.2f}};
  for (const auto& [level, gamma] : cases)
    EXPECT_FLOAT_EQ(superphoto::GammaToMidGrayWithin(level, 0.4f, 1.2f), gamma) << level;
}

}  // namespace
}  // namespace vxcam
