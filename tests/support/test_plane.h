// A plane for tests: it compares by value and notices writes outside itself.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "engines/common/plane.h"

namespace vxcam::test {

// The samples lie between two runs of kGuard known values, and the destructor counts how many
// still hold. A 4 by 3 plane with a guard of 256 keeps 12 + 512 samples.
template <typename T>
class TestPlaneOf {
 public:
  TestPlaneOf(int width, int height, T value = T{})
      : width_(width), height_(height), samples_(size_t(width) * height + 2 * kGuard, kGuardValue) {
    FillPlane(view(), value);
  }
  explicit TestPlaneOf(PlaneView<const T> source) : TestPlaneOf(source.width, source.height) {
    CopyPlane(source, view());
  }
  // Declaring the copies leaves the class without a move constructor, so temporaries are copied. A
  // plane whose vector had been moved out would leave the destructor counting guards beyond its
  // end.
  TestPlaneOf(const TestPlaneOf&) = default;
  TestPlaneOf& operator=(const TestPlaneOf&) = default;
  ~TestPlaneOf() {
    // With a guard of 0 both ranges are empty and the check holds by itself.
    EXPECT_EQ(std::count(samples_.begin(), samples_.begin() + kGuard, kGuardValue) +
                  std::count(samples_.end() - kGuard, samples_.end(), kGuardValue),
              2 * kGuard)
        << "wrote outside a plane";
  }

  static TestPlaneOf FromRows(std::initializer_list<std::initializer_list<T>> rows) {
    // The first row sets the width, so there must be one, and no later row may be shorter, or the
    // lookup reads past its end.
    return Generate(int(rows.begin()->size()), int(rows.size()),
                    [&](int x, int y) { return rows.begin()[y].begin()[x]; });
  }

  template <typename Sample>
  static TestPlaneOf Generate(int width, int height, Sample sample) {
    TestPlaneOf plane(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) plane.At(x, y) = T(sample(x, y));
    }
    return plane;
  }

  int width() const { return width_; }
  int height() const { return height_; }
  T* data() { return samples_.data() + kGuard; }
  const T* data() const { return samples_.data() + kGuard; }
  T& At(int x, int y) { return view().At(x, y); }
  T At(int x, int y) const { return view().At(x, y); }
  std::vector<T> RowValues(int y) const { return {view().Row(y), view().Row(y) + width_}; }

  PlaneView<T> view() { return {data(), width_, height_}; }
  PlaneView<const T> view() const { return {data(), width_, height_}; }
  operator PlaneView<T>() { return view(); }
  operator PlaneView<const T>() const { return view(); }

  // Compares the width and height as well as the samples, so a 2 by 3 plane differs from a 3 by 2
  // one with the same values.
  bool operator==(const TestPlaneOf&) const = default;

 private:
  // AddressSanitizer's own guards see reads as well, so there the plane has its exact size.
#ifdef __SANITIZE_ADDRESS__
  static constexpr int kGuard = 0;
#else
  static constexpr int kGuard = 256;
#endif
  static constexpr T kGuardValue = T(0x5a);

  int width_;
  int height_;
  std::vector<T> samples_;
};

using TestPlane = TestPlaneOf<uint8_t>;

}  // namespace vxcam::test
