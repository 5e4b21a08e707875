// The nearest-sample warp of 640 x 480 YUYV frames by table: each of two tables gives, for every
// pixel pair of the output, the pair of the source that it copies, so that a warp once built costs
// one look-up a pair.
#include "engines/superphoto/canvas/lattice.h"

using namespace vxcam;
using namespace vxcam::superphoto;

namespace {

constexpr int kPairPixels = 2;
constexpr int kMapWidth = 640;
constexpr int kMapHeight = 480;
constexpr int kMapRowPairs = kMapWidth / kPairPixels;

// For each output pair, the index of the source pair that it copies. The C functions name a table
// by number, so the pair belongs to the process: a build must overlap no other call.
uint32_t map_tables[2][kMapRowPairs * kMapHeight];

void BuildMapTable(const Lattice& lattice, const float* to_source, uint32_t* entry) {
  lattice.Walk(to_source, [&](SamplePoint point) {
    const SamplePoint at = FromUnitStart<kPairPixels>(point);
    *entry++ = at.Inside(kMapWidth, kMapHeight) ? at.y * kMapRowPairs + at.x / kPairPixels : 0;
  });
}

}  // namespace

void vdBuildWarpMapTables(const float forTable1[9], const float forTable0[9], int x0, int x1,
                          int y0) {
  const float step = Extent(x0, x1) * (1.f / kMapWidth);
  const Lattice lattice = {x0, y0, kMapRowPairs, kMapHeight, kPairPixels * step, step};
  BuildMapTable(lattice, forTable1, map_tables[1]);
  BuildMapTable(lattice, forTable0, map_tables[0]);
}

void vdApplyWarpMapTable(const uint32_t* source, uint32_t* output, int table) {
  for (const uint32_t pair : map_tables[table != 0]) *output++ = source[pair];
}
