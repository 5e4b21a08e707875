/*
 * Makes each new image by the same path: check the arguments, settle the size, allocate, fill, and
 * hand over the result. The public functions differ in how they choose the size and whether they
 * copy or scale. Scaling to a longest side ends in scaling to an exact size, which may still
 * decide on a plain copy.
 */
#include "engines/beauty/image/image_copies.h"

#include "engines/beauty/image/formats.h"
#include "engines/beauty/image/nearest_resize.h"
#include "platform/trace.h"

namespace vxcam::beauty {
namespace {

template <typename Fill>
FbStatus MakeImage(FbHeap* heap, int width, int height, GT_FMT format, OwnedImage* out, Fill fill) {
  // Filled as a local and moved last: a failure leaves `out` alone, and a source that `out` owns
  // stays alive until it has been read.
  OwnedImage image;
  if (FbStatus status = image.Allocate(heap, width, height, format)) return status;
  if (FbStatus status = fill(*image)) return status;
  *out = std::move(image);
  return kFbOk;
}

FbStatus MakeCopy(FbHeap* heap, const FbImage& source, OwnedImage* out) {
  return MakeImage(heap, source.width, source.height, source.format, out, [&](const FbImage& copy) {
    CopyImage(source, copy);
    return kFbOk;
  });
}

}  // namespace

FbStatus FbAllocResized(FbHeap* heap, const FbImage& source, FbRect rect, int divisor,
                        OwnedImage* out) {
  if (!FbImageIsValid(&source) || divisor < 1) return kFbBadArgument;
  const FbRect size =
      FbRectAlignEven({0, 0, rect.width / divisor, rect.height / divisor}, source.format);
  return MakeImage(heap, size.width, size.height, source.format, out, [&](const FbImage& reduced) {
    return FbResizeImage({source, 0, 0}, rect, reduced);
  });
}

FbStatus FbDownscaleToMax(FbHeap* heap, const FbImage& source, int limit, OwnedImage* out) {
  const TraceScope trace(__func__);
  if (!FbImageIsValid(&source) || limit < 1) return kFbBadArgument;
  const int longer = std::max(source.width, source.height);
  if (limit >= longer) return MakeCopy(heap, source, out);
  const auto reduce = [&](int side, int subsampled) {
    // The mask is the chroma shift, so an odd side grows by one only where chroma is halved. For
    // 4000 x 3000 at a limit of 1001, 4:2:0 gives 1002 x 750, one over the limit.
    const int reduced = int(int64_t{side} * limit / longer);
    return reduced + (reduced & subsampled);
  };
  return FbDownscaleToSize(heap, source, reduce(source.width, ChromaShiftX(source.format)),
                           reduce(source.height, ChromaShiftY(source.format)), out);
}

FbStatus FbDownscaleToSize(FbHeap* heap, const FbImage& source, int width, int height,
                           OwnedImage* out) {
  if (!FbImageIsValid(&source)) return kFbBadArgument;
  // Only the width decides. A 2 x 4000 image in 4:2:0 at a limit of 3999 would be 1 wide, is
  // rounded up to 2, and so is copied at full height.
  if (source.width <= width) return MakeCopy(heap, source, out);
  return MakeImage(heap, width, height, source.format, out,
                   [&](const FbImage& reduced) { return ResizeWholeImage(source, reduced); });
}

FbStatus FbCopyRegion(FbHeap* heap, FbRect rect, const FbImage& source, OwnedImage* out) {
  if (!FbImageIsValid(&source) || !FbRectInside(rect, source.width, source.height)) {
    return kFbBadArgument;
  }
  const GT_FMT format = source.format;
  const FbImage window = CropImage(source, FbRectAlignEven(rect, format));
  return MakeImage(heap, window.width, window.height, format, out, [&](const FbImage& copy) {
    // Tested after the allocation, whose own errors therefore take precedence over kFbUnsupported.
    if (!IsMeasuredFormat(format) && format != kFbFormatGray && format != kFbFormatRgb) {
      return kFbUnsupported;
    }
    CopyImage(window, copy);
    return kFbOk;
  });
}

}  // namespace vxcam::beauty
