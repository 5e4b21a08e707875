// Colour drawing, and the beautifier's call of the detector.
#include "tools/face_measure/trial.h"

#include <cstdio>

#include "engines/common/heap.h"

namespace vxcam::face::measure {
namespace {

using dataset::Point;
using dataset::Warp;

// Stages pictures for the face detector and runs it on them. DrawPicture warps the luma plane and
// then each of the two interleaved chroma channels, which ChromaSamples copies out as a plane of
// its own because DrawWarped is handed one plane at a time. Centred draws through it into a new
// picture, and Dim rescales the samples in place. Detect creates a detector for a single call and
// returns copies of the faces.
std::vector<uint8_t> ChromaSamples(const Picture& picture, int channel) {
  std::vector<uint8_t> samples(picture.width * picture.height / 4);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = picture.chroma()[2 * i + channel];
  return samples;
}

// Whole coordinates are the middles of pixels, so a picture 320 wide has its centre at 159.5.
Point Centre(const Picture& picture) {
  return {(picture.width - 1) / 2.f, (picture.height - 1) / 2.f};
}

}  // namespace

void DrawPicture(const Picture& source, const Warp& warp, Picture& target) {
  DrawWarped(dataset::Luma(source), warp, dataset::Luma(target));
  // Takes luma coordinates to chroma ones: the middle of the first 2x2 block, (0.5, 0.5), becomes
  // chroma sample (0, 0), and (2.5, 2.5) becomes (1, 1).
  const Warp halve = Warp::Similarity({0.5f, 0.5f}, {0, 0}, 0.5f, 0);
  for (const int channel : {0, 1}) {
    const std::vector<uint8_t> from = ChromaSamples(source, channel);
    // Starts from the target's present chroma, so that samples DrawWarped leaves alone are written
    // back unchanged.
    std::vector<uint8_t> to = ChromaSamples(target, channel);
    DrawWarped({from.data(), source.width / 2, source.height / 2},
               halve.Inverse().Then(warp).Then(halve),
               {to.data(), target.width / 2, target.height / 2});
    for (size_t i = 0; i < to.size(); ++i) target.chroma()[2 * i + channel] = to[i];
  }
}

Picture Centred(const Picture& source, int width, int height, float scale, float degrees,
                bool mirrored) {
  Picture picture(width, height);
  DrawPicture(source, Warp::Similarity(Centre(source), Centre(picture), scale, degrees, mirrored),
              picture);
  return picture;
}

void Dim(Picture& picture, float gain) {
  for (uint8_t& sample : picture.bytes) {
    // Chroma is centred on 128, so it shrinks towards gray and not towards zero. With a gain of
    // 0.5, luma 100 becomes 50 and chroma 148 becomes 138. A gain of 0..1 keeps results within a
    // byte.
    const int black = &sample < picture.chroma() ? 0 : 128;
    sample = uint8_t(std::lround(black + gain * (sample - black)));
  }
}

std::vector<FdFace> Detect(const Picture& picture) {
  static constexpr int16_t kRolls[] = {0, 90, -90, 30, -30, 60, -60, kFdRollsEnd};
  const FdParams params = {.size = sizeof params,
                           .flags = kFdFlagColour | kFdFlagAngleHint | kFdFlagEyes,
                           .regionWidthPercent = 100,
                           .regionHeightPercent = 100,
                           .rolls = kRolls};
  const uint8_t* const planes[3] = {picture.luma(), picture.chroma()};
  const FdImage image = {sizeof image,  picture.width, picture.height,
                         picture.width, kFdFormatNv21, planes};

  FdDetector* detector = nullptr;
  FbStatus status = FdDetectorCreate(FbDefaultHeap(), &params, &detector);
  if (status == kFbOk) status = detector->ops->detectStill(detector, &image, nullptr, nullptr);
  // A picture without a face is an ordinary result and gives an empty vector; other failures end
  // the program.
  if (status != kFbOk && status != kFdNoFace) {
    std::fprintf(stderr, "the detector failed with status %d\n", status);
    std::_Exit(EXIT_FAILURE);
  }
  std::vector<FdFace> faces;
  for (FdFace* face = nullptr; (face = detector->ops->nextFace(detector, face));)
    faces.push_back(*face);
  detector->ops->destroy(detector);
  return faces;
}

}  // namespace vxcam::face::measure
