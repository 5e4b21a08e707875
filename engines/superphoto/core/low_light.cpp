// The exported measure of a scene's darkness.
#include "engines/superphoto/tone/histogram.h"
#include "vxcam/superphoto.h"

// Rates a scene's darkness from 0 to 10: the mean of sparsely sampled luma, as a share of
// `reference`, is held against ten falling floors.
int VDSuperPhoto_GetLowLightSceneValue(int reference, const uint8_t* luma, int width, int height) {
  using namespace vxcam::superphoto;
  constexpr int kSampleStep = 32;
  constexpr float kClassFloors[] = {1, 0.8f, 0.5f, 0.3f, 0.17f, 0.1f, 0.065f, 0.04f, 0.02f, 0.01f};
  if (!luma || width < 1 || height < 1 || reference == 0) return 0;

  const Histogram histogram = GridHistogram({luma, width, height}, kSampleStep, kSampleStep);
  const float brightness = float(LevelSum(histogram) / SampleCount(histogram)) / float(reference);
  // Each floor reached counts once: a brightness of 0.4 is within 1, 0.8 and 0.5, which gives 3.
  return int(std::ranges::count_if(kClassFloors, [&](float floor) { return brightness <= floor; }));
}
