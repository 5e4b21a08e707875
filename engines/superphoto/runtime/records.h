// What the image records of the C interface have in common: a size, and data that they may own.
#pragma once

#include "engines/common/numeric.h"
#include "engines/superphoto/runtime/gray_image.h"

namespace vxcam::superphoto {

template <typename Record>
bool HasData(const Record* image) {
  return image && image->data && image->width > 0 && image->height > 0;
}

// A copy of `fields` with unset data for its pixels: two blocks of the C heap. Null for a negative
// size, for more than 2 GiB and when memory runs out.
template <typename Record>
Record* NewRecord(Record fields, double bytes_per_pixel) {
  const double bytes = fields.height * bytes_per_pixel * fields.width;
  if (std::min(fields.width, fields.height) < 0 || bytes > INT32_MAX) return nullptr;
  auto record = NewArray<Record>(1);
  auto data = NewArray<uint8_t>(SaturateCast<int64_t>(bytes));
  if (!record || !data) return nullptr;
  fields.data = data.Release();
  record[0] = fields;
  return record.Release();
}

// Frees the image, if there is one, and clears the pointer.
template <typename Record>
void ReleaseRecord(Record** image) {
  if (!image || !*image) return;
  HeapFree(SystemHeap(), (*image)->data);
  HeapFree(SystemHeap(), std::exchange(*image, nullptr));
}

}  // namespace vxcam::superphoto
