/*
 * Describes each plane of an image as rows of bytes, and builds validation, cropping, allocation
 * and copying on that. Two helpers turn a pixel width and height into a plane's row bytes and row
 * count, so that the other functions need few format cases of their own. Allocation and freeing
 * must be given the same heap, since the image does not record it.
 */
#include "engines/common/image.h"

namespace vxcam {
namespace {

constexpr GT_FMT kAllocatableFormats[] = {kFbFormatYuv444Interleaved,
                                          kFbFormatYuv444,
                                          kFbFormatYuyv,
                                          kFbFormatUyvy,
                                          kFbFormatYuv422SemiPlanar,
                                          kFbFormatYuv422,
                                          kFbFormatNv12,
                                          kFbFormatNv21,
                                          kFbFormatYuv420,
                                          kFbFormatGray,
                                          kFbFormatRgb,
                                          kFbFormatBgr,
                                          kFbFormatXrgb,
                                          kFbFormatRgbx,
                                          kFbFormatXbgr,
                                          kFbFormatBgrx};

// The bytes that `width` pixels take in a plane.
int64_t RowBytes(GT_FMT format, int plane, int64_t width) {
  if (plane == 0) return width * FbFormatBytesPerSample(format);
  // One interleaved plane holds both chroma channels: 640 pixels of NV12 take 640 bytes here,
  // where each chroma plane of planar 4:2:0 takes 320.
  if (PlaneCount(format) == 2) return (2 * width) >> ChromaShiftX(format);
  return width >> ChromaShiftX(format);
}

int RowCount(GT_FMT format, int plane, int height) {
  return plane == 0 ? height : height >> ChromaShiftY(format);
}

}  // namespace

bool FbImageIsValid(const FbImage* image) {
  if (!image || image->format == 0 || image->width < 1 || image->height < 1) return false;
  for (int i = 0; i < PlaneCount(image->format); ++i) {
    const auto [stride, data] = image->planes[i];
    // Row bytes are formed in 64 bits, so a huge width cannot wrap round and pass as a small one.
    if (!data || stride < 1 || stride < RowBytes(image->format, i, image->width)) return false;
    if (int64_t{stride} * RowCount(image->format, i, image->height) > INT32_MAX) return false;
  }
  return true;
}

bool FbImageIsWhole(const FbImage* image) {
  // The shift serves as a mask for the lowest bit: with a shift of 1 a width of 641 is refused,
  // with 0 any width passes.
  return FbImageIsValid(image) && (image->width & ChromaShiftX(image->format)) == 0 &&
         (image->height & ChromaShiftY(image->format)) == 0;
}

Plane PlaneBytes(const FbImage& image, int index) {
  return {image.planes[index].data, int(RowBytes(image.format, index, image.width)),
          RowCount(image.format, index, image.height), image.planes[index].stride};
}

FbImage CropImage(const FbImage& image, FbRect rect) {
  FbImage window = {image.format, rect.width, rect.height};
  for (int i = 0; i < PlaneCount(image.format); ++i) {
    // The helpers that size a plane also turn the corner into an offset. In NV12, x = 10 skips 10
    // chroma bytes, five whole pairs; an odd x would land between the two bytes of a pair.
    uint8_t* row = PlaneBytes(image, i).Row(RowCount(image.format, i, rect.y));
    window.planes[i] = {image.planes[i].stride, row + RowBytes(image.format, i, rect.x)};
  }
  return window;
}

FbStatus FbImageAlloc(FbHeap* heap, FbImage* image, int width, int height, GT_FMT format) {
  if (!image || width < 1 || height < 1) return kFbBadArgument;
  // Both checks come before the assignment below, which overwrites the plane pointers without
  // freeing them; an image that still owns memory must be freed first.
  if (std::ranges::count(kAllocatableFormats, format) == 0) return kFbBadArgument;
  *image = {format, width, height};
  for (int i = 0; i < PlaneCount(format); ++i) {
    // The chroma rows of semi-planar 4:2:2 are twice as long as its samples need.
    const int padding = format == kFbFormatYuv422SemiPlanar && i == 1 ? 2 : 1;
    const int64_t stride = padding * RowBytes(format, i, width);
    // Testing the stride first keeps the product within 64 bits. A product beyond 2 GiB is left
    // for HeapAlloc to refuse, while zero bytes gives a null plane and ends as kFbNoMemory.
    const int64_t bytes = stride <= INT32_MAX ? stride * RowCount(format, i, height) : 0;
    image->planes[i] = {int(stride),
                        bytes ? static_cast<uint8_t*>(HeapAlloc(heap, bytes)) : nullptr};
    if (!image->planes[i].data) {
      // Planes not yet reached are still null from the assignment above, so this frees just those
      // already taken.
      FbImageFree(heap, image);
      return kFbNoMemory;
    }
  }
  return kFbOk;
}

FbStatus FbImageClone(FbHeap* heap, const FbImage& source, FbImage* clone) {
  const FbStatus status = FbImageAlloc(heap, clone, source.width, source.height, source.format);
  // After a failure the clone may have no planes to write to.
  if (status == kFbOk) CopyImage(source, *clone);
  return status;
}

void FbImageFree(FbHeap* heap, FbImage* image) {
  // Clearing the image afterwards makes a second call harmless: HeapFree skips null blocks without
  // touching the heap, which may then be null itself.
  for (int i = 0; i < PlaneCount(image->format); ++i) HeapFree(heap, image->planes[i].data);
  *image = {};
}

void CopyImage(const FbImage& source, const FbImage& destination) {
  for (int i = 0; i < PlaneCount(source.format); ++i) {
    // Each side brings its own stride, so the two images may be padded differently.
    CopyPlane(PlaneBytes(source, i), PlaneBytes(destination, i));
  }
}

}  // namespace vxcam
