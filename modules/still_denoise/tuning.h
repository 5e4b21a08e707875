// The denoiser's settings by camera sensor, configuration set and length of the burst.
#pragma once

#include <cstdint>
#include <string_view>

namespace vxcam {

struct still_denoise_cfg_t {
  uint32_t images;
  int blur_correction;
  int luma_reduction;
  int chroma_reduction;
  int chroma_passes;
  int gain = 100;
  int gamma = 100;
  int sharpness = 0;
};

inline constexpr still_denoise_cfg_t kDefaultDenoiseTuning = {1, 3, 2, 3, 1, 100, 100, 500};

struct DenoiseTuningRow {
  std::string_view sensor;
  uint32_t config_set;
  still_denoise_cfg_t cfg;
};

inline constexpr DenoiseTuningRow kDenoiseTunings[] = {
    {"imx179", 0, {2, 2, 0, 2, 2}},  //
    {"imx179", 0, {3, 2, 0, 2, 2}},  //
    {"imx179", 0, {4, 2, 0, 3, 3}},  //
    {"imx179", 0, {5, 3, 1, 3, 3}},  //
    {"imx298", 0, {2, 2, 0, 2, 3}},  //
    {"imx298", 0, {3, 2, 0, 2, 3}},  //
    {"imx298", 0, {4, 3, 0, 3, 3}},  //
    {"imx298", 0, {5, 3, 0, 3, 3}},  //
    {"imx298", 0, {6, 3, 0, 3, 3}},  //
    {"imx298", 1, {1, 7, 2, 2, 3}},  //
    {"imx298", 1, {2, 7, 2, 2, 3}},  //
    {"imx298", 1, {3, 7, 3, 2, 3}},  //
    {"imx298", 1, {4, 7, 3, 3, 3}},  //
    {"imx298", 1, {5, 7, 3, 3, 3}},  //
    {"imx298", 1, {6, 7, 3, 3, 3}},  //
};

// The longest burst that is merged.
inline constexpr uint32_t kMaxDenoiseImages = [] {
  uint32_t most = kDefaultDenoiseTuning.images;
  for (const auto& row : kDenoiseTunings) most = row.cfg.images > most ? row.cfg.images : most;
  return most;
}();

}  // namespace vxcam
