/*
 * Finishes the settings that the header reads from properties, for one stream. The log comes
 * before the corrections, so a logged mode of 2 reaches the library as 3.
 */
#include "modules/eis/refiner_tuning.h"

#include <iterator>

#include "modules/eis/log_tag.h"
#include "platform/log.h"

namespace vxcam {
namespace {

constexpr const char* kLogTag = kRefinerLogTag;

// By the property's value. Any other value leaves the choice to the stream.
constexpr int kModes[] = {0, 1, 3};

}  // namespace

RefinerTuning::RefinerTuning(const eis_prepare_t& stream)
    : gyro_time_lag(get_prop("persist.camera.eis.gyrotimelag",
                             stream.crop_percent == 90 ? "80000" : "25000")) {
  VX_LOGI("[EIS] mode:%d motion:%d fix_level:%d rs_coeff:%d gyro_time_lag:%d accuracy:%d fps:%d",
          mode, motion, fix_level, rolling_shutter, gyro_time_lag, accuracy, fps);
  VX_LOGI("[EIS] moving_subject_level:%d no_movement_level:%d featureless:%d ", moving_subject,
          no_movement, featureless);
  VX_LOGI(
      "[EIS] spatial_nr:%d temporal_nr_luma:%d temporal_nr_chroma:%d luma_enhance:%d "
      "chroma_enhance:%d",
      spatial_nr, temporal_luma_nr, temporal_chroma_nr, luma_enhance, chroma_enhance);

  const int mode_of_stream = stream.mode_flag == 1 ? 3 : 0;
  // The property is an index into kModes, not a mode: 1 gives 1 and 2 gives 3. As its default is
  // "1", the stream decides only when the property is set outside 0 to 2, for example to -1.
  mode = mode >= 0 && mode < std::ssize(kModes) ? kModes[mode] : mode_of_stream;
  if (motion < 2 || motion > 4) motion = 3;
  if (accuracy < 0 || accuracy > 3) accuracy = 1;
}

}  // namespace vxcam
