// The raw pipeline's output stage.
#include "engines/superphoto/core/bayer_finish.h"

#include "engines/common/numeric.h"
#include "engines/superphoto/bayer/demosaic.h"
#include "engines/superphoto/denoise/sparse_bilateral.h"
#include "engines/superphoto/filters/sharpen.h"
#include "engines/superphoto/runtime/debug.h"
#include "engines/superphoto/tone/maptable.h"
#include "platform/device_path.h"

namespace vxcam::superphoto {
namespace {

using OwnedSamples = OwnedPlaneOf<uint16_t>;

// The channel that each site of a quad holds.
constexpr int kChannelAt[2][2] = {{1, 0}, {2, 1}};

// Empty on failure.
OwnedSamples Demosaiced(ConstMosaic mosaic) {
  // Three interleaved samples for each site, hence the triple width. An interpolation that reports
  // an error is treated like missing memory.
  OwnedSamples rgb = NewPlane<uint16_t>(3 * mosaic.width, mosaic.height);
  if (!rgb || vdInterpolateBayerImage(mosaic, rgb.view()) != 0) return {};
  return rgb;
}

// A file that cannot be written is skipped.
class DebugFiles {
 public:
  // Returns before demosaicing, so an ordinary run does not pay for the interpolation.
  void SaveColour(const char* path, ConstMosaic mosaic) const {
    if (!wanted_) return;
    if (const OwnedSamples rgb = Demosaiced(mosaic)) saveRGB(DevicePath(path).c_str(), rgb.view());
  }

  void SaveRaw(const char* path, Mosaic mosaic) const {
    _VDBayerImage image = {mosaic.width, mosaic.height, 1, mosaic.data};
    if (wanted_) vdSaveBayerImage(DevicePath(path).c_str(), &image);
  }

  void SaveGray(const char* path, Plane plane) const {
    const _VDGrayImage image = {plane.width, plane.height, plane.data};
    if (wanted_) vdSaveGrayImage(DevicePath(path).c_str(), &image);
  }

 private:
  // Asked once for each object, so all stages of a run follow the same answer.
  const bool wanted_ = DebugFilesWanted();
};

bool Denoise(Mosaic mosaic, ConstPlane weights, float strength) {
  // The filter reads this copy while it writes the mosaic, so filtered samples do not feed back
  // into it. Without the copy, the mosaic stays unfiltered.
  const OwnedSamples noisy = OwnedSamples::CopyOf(SystemHeap(), mosaic);
  if (noisy) vdBilFilterFastBayer(noisy.view(), mosaic, weights, SaturateCast(strength));
  return bool(noisy);
}

// Demosaics, sharpens in colour, then puts one channel back at each site. The mosaic is not
// written until both buffers exist.
bool Sharpen(const Engine& engine, Mosaic mosaic) {
  const OwnedSamples rgb = Demosaiced(mosaic);
  const OwnedSamples scratch = NewPlane<uint16_t>(3 * mosaic.width, mosaic.height);
  if (!rgb || !scratch) return false;
  vdSharpenRGB16(rgb.view(), scratch.view(), engine.tuning.sharpenAmount,
                 engine.findings.lumaResidual, engine.threads());
  for (int y = 0; y < mosaic.height; ++y) {
    // Site (3, 0) takes channel 0 of pixel 3, which is pixels[9]; site (2, 1) takes channel 2,
    // pixels[8].
    const uint16_t* const pixels = rgb.view().Row(y);
    for (int x = 0; x < mosaic.width; ++x)
      mosaic.At(x, y) = pixels[3 * x + kChannelAt[y & 1][x & 1]];
  }
  return true;
}

// One gain for each quad, so that colours keep their hue.
void LiftShadows(Mosaic mosaic, int level) {
  // Built from the whole mosaic before the first quad changes.
  const BayerMaptable table = getMaptable2Bayer(level, mosaic);
  // An odd last row or column has no full quad and is left as it is.
  for (int y = 0; y + 1 < mosaic.height; y += 2) {
    for (int x = 0; x + 1 < mosaic.width; x += 2) {
      uint16_t *const top = &mosaic.At(x, y), *const bottom = &mosaic.At(x, y + 1);
      const int sum = top[0] + top[1] + bottom[0] + std::min<int>(bottom[1], kRawWhite);
      // The cap keeps the index within raw white. Sites 100, 200, 200 and 300 have mean 200; if
      // the table maps that to 300, the gain is 1.5 and they become 150, 300, 300 and 450.
      const int mean = std::min(sum / 4, kRawWhite);
      const float gain = float(table[mean]) / float(mean);
      for (uint16_t* site : {top, top + 1, bottom, bottom + 1})
        *site = uint16_t(std::min(SaturateCast(gain * float(*site)), kRawWhite));
    }
  }
}

}  // namespace

// The stages work on one mosaic in turn, so sharpening sees denoised samples and the shadow table
// is measured on the sharpened result. After a false return the mosaic may already be denoised.
bool FinishMosaic(const Engine& engine, Mosaic mosaic, Plane weights) {
  const Tuning& tuning = engine.tuning;
  const DebugFiles debug;
  debug.SaveColour("e:\\r1.rgb", mosaic);
  if (tuning.lumaDenoise > 0) {
    debug.SaveGray("e:/w.dat", weights);
    if (!Denoise(mosaic, weights, tuning.lumaDenoise)) return false;
    debug.SaveColour("e:\\r2.rgb", mosaic);
  }
  // Sharpen() runs, and can fail, only for a positive amount.
  if (tuning.sharpenAmount > 0 && !Sharpen(engine, mosaic)) return false;
  if (tuning.curveParamA > 0) LiftShadows(mosaic, tuning.curveParamA);
  debug.SaveColour("e:\\result.rgb", mosaic);
  debug.SaveRaw("e:/test.raw", mosaic);
  debug.SaveColour("e:\\result_final.rgb", mosaic);
  return true;
}

}  // namespace vxcam::superphoto
