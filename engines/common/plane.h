// A rectangle of samples: a view that owns nothing, and its owner.
#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "engines/common/heap.h"
#include "engines/common/rect.h"

namespace vxcam {

// Pass by value: a local copy lets the compiler keep the fields in registers across byte stores.
template <typename T>
struct PlaneView {
  constexpr PlaneView() = default;
  constexpr PlaneView(T* first, int columns, int rows, int row_stride)
      : data(first), width(columns), height(rows), stride(row_stride) {}
  constexpr PlaneView(T* first, int columns, int rows) : PlaneView(first, columns, rows, columns) {}

  constexpr operator PlaneView<const T>() const { return {data, width, height, stride}; }
  constexpr explicit operator bool() const { return data != nullptr; }

  constexpr T* Row(int y) const { return data + ptrdiff_t{y} * stride; }
  constexpr T& At(int x, int y) const { return Row(y)[x]; }

  // Positions outside give the nearest row or sample.
  constexpr T* ClampedRow(int y) const { return Row(std::clamp(y, 0, height - 1)); }
  constexpr T& ClampedAt(int x, int y) const { return ClampedRow(y)[std::clamp(x, 0, width - 1)]; }

  constexpr FbRect bounds() const { return {0, 0, width, height}; }
  constexpr bool Contains(int x, int y) const {
    return x >= 0 && x < width && y >= 0 && y < height;
  }

  // `rect` must lie inside.
  constexpr PlaneView Crop(FbRect rect) const {
    return {Row(rect.y) + rect.x, rect.width, rect.height, stride};
  }

  T* data = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // in samples
};

using Plane = PlaneView<uint8_t>;
using ConstPlane = PlaneView<const uint8_t>;

// Copies all of `source` to the top left of `destination`. They coincide or do not overlap.
template <typename T>
void CopyPlane(std::type_identity_t<PlaneView<const T>> source, PlaneView<T> destination) {
  if (source.data == destination.data) return;
  for (int y = 0; y < source.height; ++y)
    std::copy_n(source.Row(y), source.width, destination.Row(y));
}

template <typename T>
void FillPlane(PlaneView<T> plane, std::type_identity_t<T> value) {
  for (int y = 0; y < plane.height; ++y) std::fill_n(plane.Row(y), plane.width, value);
}

// A plane without row padding on a heap.
template <typename T>
class OwnedPlaneOf {
 public:
  // Samples are left unset. Fails for sizes below 1.
  static OwnedPlaneOf Allocate(FbHeap* heap, int width, int height) {
    OwnedPlaneOf plane;
    if (width < 1 || height < 1) return plane;
    plane.samples_ = HeapArray<T>::Allocate(heap, int64_t{width} * height);
    plane.width_ = width;
    plane.height_ = height;
    return plane;
  }

  static OwnedPlaneOf Filled(FbHeap* heap, int width, int height, T value) {
    OwnedPlaneOf plane = Allocate(heap, width, height);
    FillPlane(plane.view(), value);
    return plane;
  }

  static OwnedPlaneOf CopyOf(FbHeap* heap, PlaneView<const T> source) {
    OwnedPlaneOf plane = Allocate(heap, source.width, source.height);
    if (plane) CopyPlane(source, plane.view());
    return plane;
  }

  explicit operator bool() const { return bool(samples_); }
  PlaneView<T> view() const {
    return samples_ ? PlaneView<T>(samples_.data(), width_, height_) : PlaneView<T>();
  }

 private:
  HeapArray<T> samples_;
  int width_ = 0;
  int height_ = 0;
};

using OwnedPlane = OwnedPlaneOf<uint8_t>;

}  // namespace vxcam
