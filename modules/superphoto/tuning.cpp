// The tables, and the search through them.
#include "modules/superphoto/tuning.h"

#include <span>

#include "platform/log.h"

namespace vxcam {
namespace {

constexpr auto& kLogTag = kSuperPhotoLogTag;
constexpr int32_t kAny = superphoto_cfg_t::kAny;

// {mode, frame count, scene key, luma denoise, chroma denoise, sharpen, ghost sensitivity}
constexpr superphoto_cfg_t kImx398[] = {
    {1, 2, 0, 1, 2, 1, 60},     //
    {1, 3, 0, 1, 2, 1, 60},     //
    {1, 4, 0, 1, 2, 1, 60},     //
    {1, 5, 0, 2, 2, 2, 60},     //
    {0, 10, 0, 4, 2, 1, 95},    //
    {0, 10, 1, 5, 3, 1, 95},    //
    {0, 6, kAny, 2, 2, 2, 60},  //
    {0, kAny, 0, 1, 2, 1, 60},  //
    {0, kAny, 1, 2, 2, 1, 70},  //
    {0, kAny, 2, 2, 2, 2, 70},  //
    {0, kAny, 3, 2, 2, 3, 70},  //
};
constexpr superphoto_cfg_t kImx371[] = {
    {1, 2, 0, 1, 2, 3, 60},     //
    {1, 3, 0, 1, 2, 2, 60},     //
    {1, 4, 0, 1, 2, 2, 60},     //
    {1, 5, 0, 1, 2, 1, 60},     //
    {0, 2, 0, 1, 2, 1, 40},     //
    {0, 4, 0, 1, 2, 1, 60},     //
    {0, 5, 0, 2, 2, 2, 80},     //
    {0, 6, kAny, 2, 2, 2, 60},  //
    {0, kAny, 1, 2, 2, 1, 60},  //
    {0, kAny, 2, 2, 2, 2, 60},  //
};
constexpr superphoto_cfg_t kS5k3p8sp[] = {
    {1, 2, 0, 1, 2, 3, 60},     //
    {1, 3, 0, 1, 2, 2, 60},     //
    {1, 4, 0, 1, 2, 2, 60},     //
    {1, 5, 0, 1, 2, 1, 60},     //
    {0, 4, 0, 1, 2, 1, 60},     //
    {0, 5, 0, 2, 2, 4, 80},     //
    {0, kAny, 1, 2, 2, 1, 60},  //
    {0, kAny, 2, 2, 2, 2, 60},  //
    {0, kAny, 3, 2, 2, 3, 60},  //
};
constexpr superphoto_cfg_t kS5k3m2[] = {
    {1, 2, 0, 1, 2, 1, 75},     //
    {1, 3, 0, 1, 2, 3, 60},     //
    {1, 4, 0, 1, 2, 2, 60},     //
    {1, 5, 0, 1, 2, 1, 60},     //
    {0, kAny, 0, 2, 2, 2, 60},  //
};
constexpr superphoto_cfg_t kImx350[] = {
    {1, 2, 0, 1, 2, 1, 60},      //
    {1, 3, 0, 1, 2, 1, 60},      //
    {1, 4, 0, 2, 2, 1, 60},      //
    {1, 5, 0, 2, 2, 2, 60},      //
    {0, 10, 0, 4, 2, 1, 95},     //
    {0, 10, 1, 5, 3, 1, 95},     //
    {0, 6, kAny, 2, 2, 2, 60},   //
    {0, kAny, 30, 1, 2, 1, 60},  //
    {0, kAny, 60, 2, 2, 2, 70},  //
    {0, kAny, 90, 2, 2, 2, 70},  //
};
constexpr superphoto_cfg_t kDefaults[] = {
    {1, 2, 0, 1, 2, 3, 60},     //
    {1, 3, 0, 1, 2, 2, 60},     //
    {1, 4, 0, 1, 2, 2, 60},     //
    {1, 5, 0, 1, 2, 1, 60},     //
    {0, 5, 0, 4, 2, 1, 95},     //
    {0, 5, 1, 5, 3, 1, 95},     //
    {0, kAny, 0, 2, 2, 1, 60},  //
    {0, kAny, 1, 2, 2, 1, 70},  //
    {0, kAny, 2, 2, 2, 2, 70},  //
    {0, kAny, 3, 2, 2, 3, 70},  //
};
constexpr superphoto_cfg_t kFallback = {0, kAny, kAny, 6, 2, 6, 60};

using Rows = std::span<const superphoto_cfg_t>;

struct SensorTable {
  std::string_view sensor;
  Rows rows;
};
constexpr SensorTable kSensors[] = {
    {"imx398", kImx398},      //
    {"imx371", kImx371},      //
    {"s5k3p8sp", kS5k3p8sp},  //
    {"s5k3m2", kS5k3m2},      //
    {"imx350", kImx350},      //
};

}  // namespace

bool is_superphoto_cfg_match(uint32_t superPhotoMode, int32_t count, int32_t key,
                             const superphoto_cfg_t& row) {
  if (superPhotoMode > 1) VX_LOGE("%s: unhandled superPhotoMode %d", __func__, superPhotoMode);
  if (row.superPhotoMode != superPhotoMode) return false;
  if (superPhotoMode == 1) return row.count == count;
  if (row.key == key) return row.count == count || row.count == kAny;
  return row.key == kAny && row.count == count;
}

superphoto_cfg_t get_superphoto_cfg(std::string_view sensor, uint32_t superPhotoMode, int32_t count,
                                    int32_t key) {
  const auto find = [&](Rows rows) -> const superphoto_cfg_t* {
    for (const superphoto_cfg_t& row : rows) {
      if (is_superphoto_cfg_match(superPhotoMode, count, key, row)) return &row;
    }
    return nullptr;
  };
  for (const SensorTable& table : kSensors) {
    if (const superphoto_cfg_t* row =
            sensor.starts_with(table.sensor) ? find(table.rows) : nullptr) {
      VX_LOGD("%s load %.*s mode=%d frames=%d ", __func__, int(sensor.size()), sensor.data(),
              superPhotoMode, count);
      return *row;
    }
  }
  const superphoto_cfg_t* row = find(kDefaults);
  if (row) VX_LOGD("%s load default mode=%d frames=%d ", __func__, superPhotoMode, count);
  return row ? *row : kFallback;
}

}  // namespace vxcam
