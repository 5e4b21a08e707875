/*
 * Takes two small RGB samples from one image: the whole frame, and the middle of its largest face.
 * Each job reduces first and converts to RGB afterwards, so that the conversion runs over few
 * pixels. The jobs write different members of the samples and share just the heap and the source
 * image.
 */
#include "engines/beauty/tone/samples.h"

#include "engines/beauty/image/image_copies.h"
#include "engines/beauty/image/jobs.h"
#include "engines/beauty/image/nearest_resize.h"
#include "engines/beauty/image/rgb.h"

namespace vxcam::beauty {
namespace {

constexpr int kPictureSide = 640;
constexpr int64_t kFaceSide = 100;

FbStatus ConvertToRgb(FbHeap* heap, const FbImage& source, OwnedImage* rgb) {
  if (FbStatus status = rgb->Allocate(heap, source.width, source.height, kFbFormatRgb))
    return status;
  return FbImageToRgb(source, **rgb);
}

FbStatus FbToneWholeSampleJob(FbHeap* heap, const FbImage& image, OwnedImage* sample) {
  OwnedImage reduced;
  if (FbStatus status = FbDownscaleToMax(heap, image, kPictureSide, &reduced)) return status;
  return ConvertToRgb(heap, *reduced, sample);
}

FbStatus FbToneFaceSampleJob(FbHeap* heap, const FbImage& image, FbRect face, OwnedImage* sample) {
  // An eighth of the longer side goes from each edge: a 400 by 300 face has a trim of 100 and
  // keeps its inner 300 by 200, before alignment.
  const int trim = std::max(face.width, face.height) / 4;
  const FbRect middle = FbRectAlignEven(
      {face.x + trim / 2, face.y + trim / 2, face.width - trim, face.height - trim}, image.format);
  if (IsEmpty(middle)) return kFbBadArgument;
  const auto side = [&](int length, int shift) {
    // Rounding up keeps whole chroma samples: in 4:2:0, a 300 by 190 middle gives 100 by 63, which
    // becomes 100 by 64.
    return AlignUp(int(kFaceSide * length / std::max(middle.width, middle.height)), 1 << shift);
  };
  OwnedImage reduced;
  if (FbStatus status =
          reduced.Allocate(heap, side(middle.width, ChromaShiftX(image.format)),
                           side(middle.height, ChromaShiftY(image.format)), image.format))
    return status;
  if (FbStatus status = FbResizeImage({image, 0, 0}, middle, *reduced)) return status;
  return ConvertToRgb(heap, *reduced, sample);
}

}  // namespace

FbStatus TakeToneSamples(FbHeap* heap, const FbImage& image, Faces faces, ToneSamples* samples) {
  // Of faces with equal areas the first wins.
  const FbRect largest =
      std::ranges::max(faces, {}, [](const FbFace& face) { return Area(face.rect); }).rect;
  if (IsEmpty(largest)) return kFbNothingDone;
  return FbRunJobs(2, [&](int job) {
    return job == 0 ? FbToneFaceSampleJob(heap, image, largest, &samples->face)
                    : FbToneWholeSampleJob(heap, image, &samples->picture);
  });
}

}  // namespace vxcam::beauty
