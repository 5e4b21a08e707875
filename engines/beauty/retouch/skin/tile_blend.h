// Moves the picture's luma toward a coarse smoothed copy, each of whose samples covers a tile.
#pragma once

#include <span>

#include "engines/beauty/image/byte_table.h"
#include "engines/beauty/image/smoothing_style.h"
#include "engines/common/ycc_view.h"

namespace vxcam::beauty {

// What the guarded blend takes for a blemish, by the tile's target.
struct FbSkinBoundTables {
  // `slack` widens every bound downward.
  static FbSkinBoundTables For(int skin_luma, int slack);

  ByteTable inner;  // a pixel from here up to the target takes the full weight
  ByteTable outer;  // one down here is a feature, such as a lash, and takes little
  int floor;        // one below this takes somewhat less
};

// One for each tile of a row. Weights are Q7, and 0 leaves the tile alone.
struct TileRow {
  const uint8_t* targets = nullptr;
  const uint8_t* weights = nullptr;
};

class TileBlender {
 public:
  // Tile i covers the columns edges[i] ... edges[i + 1] - 1 of `luma`, whose step is 1 or 2. The
  // edges and the bounds outlive the blender. The guarded style's blend fills in what is a
  // little darker than the target, and spares the rest. Test it before use.
  TileBlender(FbHeap* heap, Channel luma, std::span<const int> edges, SmoothingStyle style,
              const FbSkinBoundTables& bounds);
  explicit operator bool() const { return ramps_ && limits_; }

  // Blends `height` rows from `top`. Without a row `below`, and in the last column, tiles are flat.
  void BlendBand(TileRow tiles, TileRow below, int top, int height);

 private:
  void SpreadTile(TileRow tiles, TileRow below, int tile, int height);

  const Channel luma_;
  const std::span<const int> edges_;
  const SmoothingStyle style_;
  const FbSkinBoundTables& bounds_;

  // The tiles of a band spread out to one entry a column, so that rows are blended as vectors.
  OwnedPlaneOf<int32_t> ramps_;
  OwnedPlane limits_;
};

}  // namespace vxcam::beauty
