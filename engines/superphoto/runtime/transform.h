// The transforms that registration hands to the merge.
#pragma once

#include <array>

namespace vxcam::superphoto {

// Row by row.
template <int kRows, int kColumns, typename T>
struct VDMatrix {
  static constexpr VDMatrix Identity() {
    VDMatrix identity{};
    for (int i = 0; i < kRows && i < kColumns; ++i) identity(i, i) = 1;
    return identity;
  }

  constexpr T& operator()(int row, int column) { return m[row * kColumns + column]; }
  constexpr T operator()(int row, int column) const { return m[row * kColumns + column]; }
  constexpr T& operator[](int index) { return m[index]; }
  constexpr T operator[](int index) const { return m[index]; }
  bool operator==(const VDMatrix&) const = default;

  T m[kRows * kColumns];
};

// Each sum runs left to right.
template <int kRows, int kInner, int kColumns, typename T>
constexpr VDMatrix<kRows, kColumns, T> operator*(const VDMatrix<kRows, kInner, T>& a,
                                                 const VDMatrix<kInner, kColumns, T>& b) {
  VDMatrix<kRows, kColumns, T> product{};
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      for (int k = 0; k < kInner; ++k) product(row, column) += a(row, k) * b(k, column);
    }
  }
  return product;
}

// Maps the column vector (x, y, 1).
using Transform = VDMatrix<3, 3, float>;

// A frame moves by one transform for each cell of a 4 x 4 grid, stored row by row. A *forward*
// grid maps output (or reference) positions to the frame, an *inverse* grid the other way.
inline constexpr int kGridSide = 4;
inline constexpr int kGridCells = kGridSide * kGridSide;
using TransformGrid = std::array<Transform, kGridCells>;

constexpr TransformGrid UniformGrid(const Transform& transform) {
  TransformGrid grid{};
  grid.fill(transform);
  return grid;
}

}  // namespace vxcam::superphoto
