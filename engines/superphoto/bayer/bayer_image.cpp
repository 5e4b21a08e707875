/*
 * Allocates raw frames as records and moves their samples to and from files. A file holds nothing
 * but the samples, so loading needs the width, height and type that the frame was saved with.
 */
#include "engines/superphoto/bayer/bayer_image.h"

#include "engines/superphoto/runtime/records.h"
#include "platform/file.h"

using namespace vxcam;
using namespace vxcam::superphoto;

static size_t ByteCount(const _VDBayerImage& image) {
  // Widened first, so that the product is not formed in int.
  return size_t(image.width) * image.height * BayerSampleBytes(image.type);
}

_VDBayerImage* vdCreateBayerImage(int width, int height, int type) {
  const int sample_bytes = BayerSampleBytes(type);
  return sample_bytes ? NewRecord(_VDBayerImage{width, height, type}, sample_bytes) : nullptr;
}

void vdReleaseBayerImage(_VDBayerImage** image) { ReleaseRecord(image); }

_VDBayerImage* vdLoadBayerImage(const char* path, int width, int height, int type) {
  const File file(path ? std::fopen(path, "rb") : nullptr);
  _VDBayerImage* image = file ? vdCreateBayerImage(width, height, type) : nullptr;
  // A file that is too short counts as a failure. The release has to null the pointer, which is
  // returned next.
  if (image && !ReadAll(file, image->data, ByteCount(*image))) vdReleaseBayerImage(&image);
  return image;
}

int vdSaveBayerImage(const char* path, const _VDBayerImage* image) {
  if (!path || !HasData(image) || BayerSampleBytes(image->type) == 0) return 1;
  const File file(std::fopen(path, "wb"));
  return file && WriteAll(file, image->data, ByteCount(*image)) ? 0 : 1;
}
