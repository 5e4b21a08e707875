/*
 * Makes and frees the gray image records of the C interface and stores them in files as a short
 * header followed by the samples without gaps. Loading builds its record with vdCreateGrayImage,
 * so the caller frees it with vdReleaseGrayImage.
 */
#include "engines/superphoto/runtime/gray_image.h"

#include <cstdio>

#include "engines/superphoto/runtime/log.h"
#include "engines/superphoto/runtime/records.h"
#include "platform/file.h"

namespace vxcam::superphoto {
namespace {

// Written and read as raw memory, so these 12 bytes are the file format, in the machine's byte
// order.
struct FileHeader {
  int32_t width;
  int32_t height;
  int32_t bytes_per_sample;
};

// The cast comes first so that the product is not computed in int. Neither size may be negative.
size_t SampleCount(const _VDGrayImage& image) { return size_t(image.width) * image.height; }

}  // namespace

_VDGrayImage* vdCreateGrayImage(int width, int height) {
  return NewRecord(_VDGrayImage{width, height}, sizeof(uint8_t));
}

_VDGrayImage* vdCreateGrayImage32(int width, int height) {
  // The record does not note the wider samples; vdSaveGrayImage would write one byte for each.
  return NewRecord(_VDGrayImage{width, height}, sizeof(int32_t));
}

void vdReleaseGrayImage(_VDGrayImage** image) { ReleaseRecord(image); }

extern "C" VXCAM_EXPORT int vdSaveGrayImage(const char* path, const _VDGrayImage* image) {
  if (!path || !image || !image->data || image->width < 0 || image->height < 0) return -1;
  const File file(std::fopen(path, "wb+"));
  if (!file) return -1;
  VX_LOGI("SAVE!");
  const FileHeader header = {image->width, image->height, 1};
  const bool written =
      WriteAll(file, &header, sizeof(header)) && WriteAll(file, image->data, SampleCount(*image));
  return written ? 1 : -1;
}

extern "C" VXCAM_EXPORT _VDGrayImage* vdLoadGrayImage(const char* path) {
  const File file(path ? std::fopen(path, "rb") : nullptr);
  FileHeader header;
  // The order matters: the header is unset until ReadAll succeeds.
  if (!file || !ReadAll(file, &header, sizeof(header)) || header.bytes_per_sample != 1)
    return nullptr;
  _VDGrayImage* image = vdCreateGrayImage(header.width, header.height);
  // A file that ends early yields null, because the release also clears `image`.
  if (image && !ReadAll(file, image->data, SampleCount(*image))) vdReleaseGrayImage(&image);
  return image;
}

}  // namespace vxcam::superphoto
