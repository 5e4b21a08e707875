// Builds pyramids: the large first level with the cheapest filter, the others with a smoother one.
#include "engines/superphoto/registration/pyramid.h"

#include "engines/superphoto/resize/halving.h"

namespace vxcam::superphoto {

Pyramid vdBuildGrayPyramid(ConstPlane image, uint8_t* buffer, int level_count) {
  Pyramid pyramid{image};
  for (int i = 0; buffer && i < level_count; ++i) {
    const ConstPlane larger = pyramid.Halved(i);
    const Plane level(buffer, larger.width / 2, larger.height / 2);
    (i == 0 ? vdDownscaleHalfInBands : vdPyramidDownHalfInBands)(larger, level);
    pyramid.levels[i] = level;
    buffer = level.Row(level.height);
  }
  return pyramid;
}

}  // namespace vxcam::superphoto
