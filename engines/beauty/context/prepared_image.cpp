/*
 * Checks a picture, works out the sizes of the face and work spaces and brings NV21 to NV12 so
 * that later code meets a single chroma order. The swap is made in the caller's own pixels, and
 * the destructor undoes it, so the picture has its original byte order back only once the object
 * is gone.
 */
#include "engines/beauty/context/prepared_image.h"

#include "engines/beauty/image/jobs.h"
#include "engines/common/bands.h"
#include "platform/trace.h"

namespace vxcam::beauty {
namespace {

constexpr int kWorkSpaceLimit = 320;
constexpr int kSamplesPerJob = 1 << 18;

constexpr GT_FMT kSupportedFormats[] = {kFbFormatYuyv,   kFbFormatUyvy,   kFbFormatYuv444,
                                        kFbFormatYuv422, kFbFormatYuv420, kFbFormatNv12,
                                        kFbFormatNv21};

void SwapPairs(uint8_t* row, int pairs) {
  for (int pair = 0; pair < pairs; ++pair) std::swap(row[2 * pair], row[2 * pair + 1]);
}

// A whole frame's chroma, twice a call: in bands where a crew takes them, since memory rather than
// the swap bounds it.
void SwapChromaPairs(Plane chroma) {
  // Without a crew the whole plane is one job.
  const int rows = HandsBandsToCrew() ? RowsPerJob(chroma.width, kSamplesPerJob) : chroma.height;
  FbRunRowJobs(chroma.height, rows, [&](int first, int end, int) {
    for (int y = first; y < end; ++y) SwapPairs(chroma.Row(y), chroma.width / 2);
  });
}

bool FitsWithin(Size inner, Size outer) {
  return inner.width > 0 && inner.height > 0 && inner.width <= outer.width &&
         inner.height <= outer.height;
}

}  // namespace

// Never enlarges, and rounds both sides down to even: 1000 by 335 at a limit of 320 becomes 320 by
// 106. A very narrow picture can end at 0, as 2000 by 10 does, which FitsWithin then refuses.
Size EvenSizeWithin(Size size, int limit) {
  const int64_t longer = std::min(size.longer_side(), limit);
  return {int(size.width * longer / size.longer_side()) & ~1,
          int(size.height * longer / size.longer_side()) & ~1};
}

PreparedImage::~PreparedImage() {
  if (chroma_swapped_) SwapChromaPairs(PlaneBytes(image, 1));
}

FbStatus PreparedImage::FbPrepareImage(const FbImage* face_image, const FbImage* given) {
  const TraceScope trace(__func__);
  if (!given) return kFbBadArgument;
  if (std::ranges::count(kSupportedFormats, given->format) == 0) return kFbUnsupported;
  if (!FbImageIsWhole(given)) return kFbBadArgument;

  size = {given->width, given->height};
  // Without a separate face image, the faces are taken to be in the picture's coordinates and the
  // face space is a reduced version of it.
  faces_in_image_space = face_image == nullptr;
  face_size = face_image ? Size{face_image->width & ~1, face_image->height & ~1}
                         : EvenSizeWithin(size, kFaceSpaceLimit);
  work_size = EvenSizeWithin(size, kWorkSpaceLimit);
  if (!FitsWithin(face_size, size) || !FitsWithin(work_size, size)) return kFbBadArgument;

  image = *given;
  if (image.format == kFbFormatNv21) {
    SwapChromaPairs(PlaneBytes(image, 1));
    image.format = kFbFormatNv12;
    // Set only once the bytes are swapped; after an earlier return the destructor must leave the
    // picture alone.
    chroma_swapped_ = true;
  }
  // Comes last so that the view is made from the NV12 form.
  ycc = YccView::Of(image);
  return kFbOk;
}

}  // namespace vxcam::beauty
