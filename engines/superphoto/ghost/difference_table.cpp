/*
 * Expands two lists of curve points into weights for all 256 gray levels and fills the table of
 * how far two levels differ. CurveTable builds both weight arrays as constants, and
 * vdBuildGhostDiffTable uses the second to set the slope for each darker level.
 */
#include "engines/superphoto/ghost/difference_table.h"

#include "engines/common/monotone_curve.h"
#include "engines/common/numeric.h"

namespace vxcam::superphoto {
namespace {

constexpr CurvePoint kSampleWeights[] = {
    {0, 5.0},      {1, 4.2298},   {2, 2.7985},   {3, 2.3998},   {8, 1.9056},   {16, 1.4127},
    {32, 1.1204},  {48, 1.0041},  {49, 1.0},     {59, 0.9584},  {64, 0.9784},  {96, 0.9849},
    {128, 1.1958}, {160, 1.3155}, {192, 1.3945}, {216, 1.5171}, {224, 2.1082}, {235, 3.4641},
    {240, 1.8836}, {254, 3.7648}, {255, 5.0}};

constexpr CurvePoint kDiffWeights[] = {
    {7, 2.0},     {8, 1.9356},   {16, 1.3289},  {32, 1.0684},  {49, 1.0},     {60, 0.943},
    {64, 0.9489}, {82, 0.9272},  {128, 1.1145}, {160, 1.2053}, {192, 1.2070}, {216, 1.5420},
    {217, 2.0},   {224, 1.7921}, {228, 2.0},    {237, 2.0},    {240, 1.8243}, {253, 2.0}};

}  // namespace

// The header's extern declaration must come first: constexpr alone would give these arrays
// internal linkage.
constexpr std::array<float, 256> vdGhostSampleWeights =
    CurveTable<float>(kSampleWeights, Interpolation::kLinear);
constexpr std::array<float, 256> vdGhostDiffWeights =
    CurveTable<float>(kDiffWeights, Interpolation::kLinear);

void vdBuildGhostDiffTable(float level, float sensitivity, GhostDiffTable& table) {
  const float scale = sensitivity / level;
  for (int darker = 0; darker < 256; ++darker) {
    const float slope = vdGhostDiffWeights[darker] * scale;
    table[darker][darker] = kNoDifference;
    for (int brighter = darker + 1; brighter < 256; ++brighter) {
      // Only the darker level picks the slope, so one value serves both orders. With scale 1,
      // levels 49 and 60 give 128 + 11 * 1.0 = 139.
      table[darker][brighter] = table[brighter][darker] =
          SaturateCast<uint8_t>(kNoDifference + float(brighter - darker) * slope);
    }
  }
}

}  // namespace vxcam::superphoto
