// The strengths with which each camera sensor's bursts are merged.
#pragma once

#include <cstdint>
#include <string_view>

namespace vxcam {

inline constexpr char kSuperPhotoLogTag[] = "VXCAMERA_SUPERPHOTO";

// The engine's other run values are never used: no tone mapping, no curves, ISO and noise unknown.
struct superphoto_cfg_t {
  static constexpr int32_t kAny = -1;

  uint32_t superPhotoMode;
  int32_t count;
  int32_t key;

  int32_t luma_denoise;
  int32_t chroma_denoise;
  int32_t sharpen;
  int32_t ghost_sensitivity;
};

bool is_superphoto_cfg_match(uint32_t superPhotoMode, int32_t count, int32_t key,
                             const superphoto_cfg_t& row);

// The first row that matches: of a sensor whose name begins `sensor`, else of the defaults, else a
// fixed one.
superphoto_cfg_t get_superphoto_cfg(std::string_view sensor, uint32_t superPhotoMode, int32_t count,
                                    int32_t key);

}  // namespace vxcam
