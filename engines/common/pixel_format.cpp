#include "engines/common/pixel_format.h"

#include <algorithm>
#include <span>

namespace vxcam {
namespace {

constexpr GT_FMT kOneByte[] = {
    0x10100001, 0x10100002, 0x10200001, 0x10200002, 0x20100001, 0x20200001, 0x20300001, 0x20d00001,
    0x30000001, 0x30100001, 0x30100002, 0x30200001, 0x30d00001, 0x40000001, 0x50200001, 0x50300001};
constexpr GT_FMT kTwoBytes[] = {0x11100001, 0x11200001, 0x20000001, 0x20000002,
                                0x20000003, 0x20000004, 0x21100001, 0x21200001,
                                0x31100001, 0x31200001, 0x41000001};
constexpr GT_FMT kThreeBytes[] = {0x10000001, 0x50000001, 0x50000009};
constexpr GT_FMT kFourBytes[] = {0x10000002, 0x10000003, 0x10300001, 0x21000001, 0x50000002,
                                 0x50000003, 0x50000004, 0x5000000a, 0x5000000b, 0x5000000c};
constexpr GT_FMT kSixBytes[] = {0x11000001, 0x51000001, 0x51000009};
constexpr GT_FMT kEightBytes[] = {0x51000004};

constexpr struct {
  int bytes;
  std::span<const GT_FMT> formats;
} kCatalogue[] = {{1, kOneByte},   {2, kTwoBytes}, {3, kThreeBytes},
                  {4, kFourBytes}, {6, kSixBytes}, {8, kEightBytes}};

}  // namespace

int FbFormatBytesPerSample(GT_FMT format) {
  for (const auto& [bytes, formats] : kCatalogue) {
    if (std::find(formats.begin(), formats.end(), format) != formats.end()) return bytes;
  }
  return 0;
}

}  // namespace vxcam
