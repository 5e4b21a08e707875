// Running extrema by the method of van Herk, Gil and Werman.
#include "engines/superphoto/runtime/gray_image.h"
#include "vxcam/superphoto_morphology.h"

namespace vxcam::superphoto {
namespace {

constexpr auto kMaximum = [](uint8_t a, uint8_t b) { return std::max(a, b); };
constexpr auto kMinimum = [](uint8_t a, uint8_t b) { return std::min(a, b); };

// A row or a column, as a plane one sample wide.
template <typename T>
PlaneView<T> Line(T* first, int length, int step = 1) {
  // With step 1 the plane's rows are neighbouring samples; with an image's stride they are the
  // samples of one column. FilterLine therefore serves both directions.
  return {first, 1, length, step};
}

// The windows of `size` consecutive outputs all hold one sample, the pivot. Each output combines
// the extremum of its window up to the pivot with that from the pivot on.
template <typename Pick>
void FilterLine(Pick pick, ConstPlane in, int size, uint8_t* up_to_pivot, uint8_t* from_pivot,
                Plane out) {
  const int length = in.height;
  if (!in || !out || !up_to_pivot || !from_pivot || length < 1 || size < 1) return;
  // Size 5 reaches 2 samples back and 2 ahead; size 4 reaches 2 back and 1 ahead. Limiting both to
  // length - 1 loses nothing, as that already spans the line.
  const int before = std::min(size / 2, length - 1), after = std::min((size - 1) / 2, length - 1);
  const int block = before + 1 + after;
  for (int first = 0; first < length; first += block) {
    const int pivot = first + after;
    uint8_t backward = *in.ClampedRow(pivot), forward = backward;
    for (int i = 0; i < block; ++i) {
      // For size 5 and first = 0 the pivot is 2. Output 1 needs samples -1 to 3: up_to_pivot[1]
      // covers -1 to 2 and from_pivot[1] covers 2 to 3. Counting the pivot twice does not change
      // an extremum, and the work per sample does not grow with the size.
      up_to_pivot[block - 1 - i] = backward = pick(backward, *in.ClampedRow(pivot - i));
      from_pivot[i] = forward = pick(forward, *in.ClampedRow(pivot + i));
    }
    const int count = std::min(block, length - first);
    for (int i = 0; i < count; ++i) *out.Row(first + i) = pick(up_to_pivot[i], from_pivot[i]);
  }
}

template <typename Pick>
void FilterImage(Pick pick, Plane image, int rows, int size) {
  if (!image || IsEmpty(image.bounds())) return;
  const int longest = std::max(image.width, image.height);
  // FilterLine fills at most `size` entries, and at most 2 * length - 1. Size 1000 on a line of
  // 100 gives blocks of 199, which fit the 200 bytes reserved.
  const int buffer_size = int(std::clamp<int64_t>(size, 0, 2 * int64_t{longest}));
  const auto copy = NewArray<uint8_t>(longest);
  const auto first_buffer = NewArray<uint8_t>(buffer_size);
  const auto second_buffer = NewArray<uint8_t>(buffer_size);
  if (!copy || !first_buffer || !second_buffer) return;

  // Each block reads back into samples whose outputs are already written, so filtering needs an
  // untouched copy of the line.
  const auto filter_in_place = [&](Plane line) {
    const Plane source = Line(copy.data(), line.height);
    CopyPlane(line, source);
    FilterLine(pick, source, size, first_buffer.data(), second_buffer.data(), line);
  };
  // Only the first `rows` rows are filtered horizontally, but the column pass covers the full
  // height.
  for (int y = 0; y < std::min(rows, image.height); ++y)
    filter_in_place(Line(image.Row(y), image.width));
  for (int x = 0; x < image.width; ++x) filter_in_place(image.Crop({x, 0, 1, image.height}));
}

}  // namespace
}  // namespace vxcam::superphoto

using namespace vxcam::superphoto;

void vdGrayDilate(const uint8_t* src, int length, int size, uint8_t* scratch_a, uint8_t* scratch_b,
                  uint8_t* dst) {
  vdGrayVerticalDilate(src, length, size, scratch_a, scratch_b, dst, 1);
}
void vdGrayErode(const uint8_t* src, int length, int size, uint8_t* scratch_a, uint8_t* scratch_b,
                 uint8_t* dst) {
  vdGrayVerticalErode(src, length, size, scratch_a, scratch_b, dst, 1);
}
// `dst` must not overlap `src`, and each scratch buffer needs room for `size` bytes, or 2 * length
// - 1 if that is less. The stride applies to both lines.
void vdGrayVerticalDilate(const uint8_t* src, int length, int size, uint8_t* scratch_a,
                          uint8_t* scratch_b, uint8_t* dst, int stride) {
  FilterLine(kMaximum, Line(src, length, stride), size, scratch_a, scratch_b,
             Line(dst, length, stride));
}
void vdGrayVerticalErode(const uint8_t* src, int length, int size, uint8_t* scratch_a,
                         uint8_t* scratch_b, uint8_t* dst, int stride) {
  FilterLine(kMinimum, Line(src, length, stride), size, scratch_a, scratch_b,
             Line(dst, length, stride));
}
void vdHorLineMorphGrayDilate(_VDGrayImage* image, int, int rows, int size) {
  FilterImage(kMaximum, ViewOf(image), rows, size);
}
void vdHorLineMorphGrayErode(_VDGrayImage* image, int, int rows, int size) {
  FilterImage(kMinimum, ViewOf(image), rows, size);
}
