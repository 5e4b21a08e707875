/*
 * Turns an iris and a level into a round lens and tells, for a distance from its centre in the
 * output, how far out the source pixel lies. The level picks the lens's size from one table and
 * the curve of its magnification from another. The curve is an arc of a circle that meets the
 * identity at the centre and at the rim, so the picture stays continuous where the lens ends.
 */
#include "engines/beauty/geometry/eye_lens.h"

#include "engines/beauty/geometry/points.h"

namespace vxcam::beauty {
namespace {

// The lens's radius in thousandths of the iris radius, for each level from 1.
constexpr uint16_t FbEyeLevelRadius[kMaxEyeLevel] = {
    1000, 1010, 1019, 1029, 1038, 1048, 1058, 1067, 1077, 1086, 1096, 1106, 1115, 1125, 1134, 1144,
    1154, 1163, 1173, 1182, 1192, 1202, 1211, 1221, 1230, 1240, 1249, 1259, 1268, 1278, 1288, 1297,
    1307, 1316, 1326, 1335, 1345, 1354, 1364, 1373, 1383, 1392, 1402, 1411, 1420, 1430, 1439, 1449,
    1458, 1468, 1477, 1486, 1496, 1505, 1515, 1524, 1533, 1543, 1552, 1561, 1571, 1580, 1589, 1599,
    1608, 1617, 1626, 1636, 1645, 1654, 1663, 1672, 1682, 1691, 1700, 1709, 1718, 1727, 1737, 1746,
    1755, 1764, 1773, 1782, 1791, 1800, 1809, 1818, 1827, 1836, 1845, 1854, 1863, 1872, 1881, 1889,
    1898, 1907, 1916, 1925, 1934, 1942, 1951, 1960, 1969, 1977, 1986, 1995, 2003, 2012, 2021, 2029,
    2038, 2047, 2055, 2064, 2072, 2081, 2089, 2098, 2106, 2114, 2123, 2131, 2140, 2148, 2156, 2165,
    2173, 2181, 2189, 2198, 2206, 2214, 2222, 2230, 2238, 2246, 2255, 2263, 2271, 2279, 2287, 2295,
    2302, 2310, 2318, 2326, 2334, 2342, 2350, 2357, 2365, 2373, 2380, 2388, 2396, 2403, 2411, 2419,
    2426, 2434, 2441, 2449, 2456, 2463, 2471, 2478, 2485, 2493, 2500, 2507, 2514, 2522, 2529, 2536,
    2543, 2550, 2557, 2564, 2571, 2578, 2585, 2592, 2599, 2606, 2612, 2619, 2626, 2633, 2639, 2646,
    2653, 2659, 2666, 2672, 2679, 2685, 2692, 2698, 2704, 2711, 2717, 2723, 2730, 2736, 2742, 2748,
    2754, 2760, 2766, 2772, 2778, 2784, 2790, 2796, 2802, 2808, 2813, 2819, 2825, 2830, 2836, 2842,
    2847, 2853, 2858, 2864, 2869, 2874, 2880, 2885, 2890, 2895, 2901, 2906, 2911, 2916, 2921, 2926,
    2931, 2936, 2940, 2945, 2950, 2955, 2960, 2964, 2969, 2973, 2978, 2982, 2987, 2991, 2996, 3000};

// A circle through (0, 0) and (1, 1), in Q12 lens radii. Its lower half takes a distance in the
// output to one in the source.
struct Arc {
  int32_t radius;
  int32_t source_centre;
  int32_t output_centre;
};

// The size changes with the level, the curve only after five levels: levels 1 to 5 share the first
// arc, and level 256 has the last one to itself. A change to this number or to kMaxEyeLevel needs
// a table of matching length.
constexpr int kLevelsPerArc = 5;
constexpr Arc FbEyeLevelArc[] = {
    {3999293, 2829967, -2825871}, {406651, 289575, -285478}, {207585, 148824, -144728},
    {141312, 101945, -97849},     {108216, 78541, -74444},   {88392, 64520, -60424},
    {75203, 55194, -51097},       {65823, 48546, -44449},    {58819, 43577, -39481},
    {53371, 39727, -35631},       {49029, 36659, -32563},    {45507, 34157, -30060},
    {42557, 32084, -27987},       {40100, 30335, -26238},    {38011, 28844, -24748},
    {36209, 27558, -23461},       {34611, 26440, -22343},    {33219, 25457, -21360},
    {31990, 24588, -20492},       {30925, 23814, -19718},    {29942, 23118, -19021},
    {29041, 22491, -18395},       {28262, 21926, -17829},    {27525, 21406, -17309},
    {26870, 20931, -16834},       {26255, 20496, -16400},    {25682, 20091, -15994},
    {25149, 19714, -15618},       {24658, 19362, -15265},    {24207, 19030, -14934},
    {23757, 18719, -14622},       {23347, 18420, -14323},    {22938, 18137, -14041},
    {22569, 17867, -13770},       {22200, 17605, -13508},    {21832, 17351, -13254},
    {21504, 17105, -13008},       {21135, 16863, -12767},    {20808, 16630, -12533},
    {20480, 16396, -12300},       {20193, 16167, -12070},    {19866, 15938, -11841},
    {19538, 15712, -11616},       {19210, 15487, -11390},    {18924, 15262, -11165},
    {18596, 15036, -10940},       {18268, 14811, -10715},    {17981, 14582, -10485},
    {17654, 14356, -10260},       {17326, 14127, -10031},    {16998, 13894, -9797},
    {16671, 13664, -9568}};

// Rounds to the nearest pixel by halving twice the radius plus one, then up to an even number. An
// iris radius of 25 at level 256 has the factor 122880, which gives 150, then 75, and finally 76.
int LensRadius(int iris_radius, int level_index) {
  constexpr int kUnit = 40960;
  const int64_t factor = (FbEyeLevelRadius[level_index] * kUnit + 500) / 1000;
  const int radius = ToCoordinate((iris_radius * factor / (kUnit / 2) + 1) >> 1);
  return (radius + 1) & ~1;
}

// floor(sqrt(hypotenuse^2 - side^2)), or 0. The flat arcs of the lowest levels give up a few of
// their 12 fraction bits in lenses of more than 750 pixels, so that the squares fit.
int64_t OtherSide(int64_t hypotenuse, int64_t side) {
  // The largest integer whose square fits in int64_t. The first arc with a lens radius of 800 has
  // a hypotenuse of 3199434400, so both lengths lose one bit before they are squared.
  constexpr int64_t kLargestRoot = 3037000499;
  if (side >= hypotenuse) return 0;
  int shift = 0;
  while (hypotenuse >> shift > kLargestRoot) ++shift;
  return int64_t{ISqrt64(Square(hypotenuse >> shift) - Square(side >> shift))} << shift;
}

}  // namespace

// The level index must be initialised before the radius, which reads it. The centre's x goes to a
// multiple of four: 103 to 106 all become 104.
EyeLens::EyeLens(const FbEyeRecord& eye, int level)
    : level_index_(std::clamp(level, 1, kMaxEyeLevel) - 1),
      centre_{(eye.iris_centre.x + 1) & ~3, eye.iris_centre.y & ~1},
      radius_(LensRadius(eye.iris_radius, level_index_)) {}

// Scaling the arc by the radius turns Q12 lens radii into Q12 pixels, the unit of the argument. At
// level 256 with a radius of 100, a distance of 50 pixels gives 1366400 - 1195787 = 170613, so the
// pixel there shows what lies about 41.7 pixels out.
int EyeLens::SourceDistance(int distance_q12) const {
  const Arc& arc = FbEyeLevelArc[level_index_ / kLevelsPerArc];
  const int64_t scale = radius_;
  const int64_t source = scale * arc.source_centre -
                         OtherSide(scale * arc.radius, distance_q12 - scale * arc.output_centre);
  // Rounding in the table and the root can put the source slightly beyond the output. At level 256
  // with a radius of 2, distance 0 would give 27328 - 27303 = 25 instead of 0.
  return int(std::min<int64_t>(source, distance_q12));
}

// Tests the rounded centre and radius of a real lens, not the iris itself, so the rounding counts
// toward the fit.
bool FbEyeRegionInImage(const FbEyeRecord& eye, int width, int height, int level) {
  return FbRectInside(EyeLens(eye, level).Bounds(), width, height);
}

}  // namespace vxcam::beauty
