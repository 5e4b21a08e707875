#include "engines/superphoto/runtime/gray_image.h"

#include <cstdio>

#include "engines/superphoto/runtime/log.h"
#include "platform/file.h"

namespace vxcam::superphoto {
namespace {

struct FileHeader {
  int32_t width;
  int32_t height;
  int32_t bytes_per_sample;
};

template <typename Sample>
_VDGrayImage* CreateImage(int width, int height) {
  if (width < 0 || height < 0) return nullptr;
  auto record = NewArray<_VDGrayImage>(1);
  auto samples = NewArray<Sample>(int64_t{width} * height);
  if (!record || !samples) return nullptr;
  record[0] = {width, height, reinterpret_cast<uint8_t*>(samples.Release())};
  return record.Release();
}

size_t SampleCount(const _VDGrayImage& image) { return size_t(image.width) * image.height; }

}  // namespace

_VDGrayImage* vdCreateGrayImage(int width, int height) {
  return CreateImage<uint8_t>(width, height);
}

_VDGrayImage* vdCreateGrayImage32(int width, int height) {
  return CreateImage<int32_t>(width, height);
}

void vdReleaseGrayImage(_VDGrayImage** image) {
  if (!image || !*image) return;
  HeapFree(SystemHeap(), (*image)->data);
  HeapFree(SystemHeap(), std::exchange(*image, nullptr));
}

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
  if (!file || !ReadAll(file, &header, sizeof(header)) || header.bytes_per_sample != 1)
    return nullptr;
  _VDGrayImage* image = vdCreateGrayImage(header.width, header.height);
  if (image && !ReadAll(file, image->data, SampleCount(*image))) vdReleaseGrayImage(&image);
  return image;
}

}  // namespace vxcam::superphoto
