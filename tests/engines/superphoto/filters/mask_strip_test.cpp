// A coarse mask stretched over a strip gives each column the weight of the mask byte it maps to.
#include "engines/superphoto/filters/mask_strip.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/support/guard_page.h"

namespace vxcam::test {
namespace {

using superphoto::kFullMaskWeight;
using superphoto::MaskScale;
using superphoto::MaskStepQ8;
using superphoto::MaskStrip;
using superphoto::Strip;

// What a column reads, one look-up at a time.
template <typename ColumnOf>
int Expected(ConstPlane mask, int row, int x, const ColumnOf& column_of, int full) {
  const int byte = mask.ClampedRow(row)[std::min(column_of(x), mask.width - 1)];
  return uint8_t(std::min(byte, full) * std::max(kFullMaskWeight / full, 1));
}

// Rows end against a guard page, so that a read past the last mask column faults.
template <typename ColumnOf>
void ExpectStretched(int mask_width, int plane_width, Strip strip, uint8_t full) {
  constexpr int kRows = 3;
  GuardedBytes bytes(size_t(mask_width) * kRows);
  ASSERT_NE(bytes.data(), nullptr);
  std::minstd_rand random(uint32_t(mask_width * 7919 + strip.x));
  for (size_t i = 0; i < bytes.size(); ++i) bytes.data()[i] = uint8_t(random() % 24);
  const ConstPlane mask(bytes.data(), mask_width, kRows);
  const ColumnOf column_of(mask_width, plane_width);
  MaskStrip stretched(mask, strip, column_of, full);
  for (const int row : {kRows - 1, 0, 1, kRows}) {
    const uint8_t* weights = stretched.Weights(row);
    for (int i = 0; i < strip.width; ++i) {
      ASSERT_EQ(weights[i], Expected(mask, row, strip.x + i, column_of, full))
          << "mask " << mask_width << " plane " << plane_width << " strip " << strip.x << "+"
          << strip.width << " full " << int(full) << " row " << row << " column " << i;
    }
  }
}

TEST(MaskStrip, EachColumnWeighsItsMaskByte) {
  struct Case {
    int mask_width;
    int plane_width;
    Strip strip;
  };
  // Masks a whole fraction of the plane, from the strip's start and from within a run; one shy of
  // that, so that the runs are uneven or end on a clamped column; and wider than the plane.
  constexpr Case kCases[] = {
      {64, 64, {0, 64}},      {1000, 4000, {0, 2048}}, {1000, 4000, {2048, 1952}},
      {250, 1000, {3, 997}},  {500, 1000, {1, 999}},   {501, 1000, {0, 1000}},
      {249, 1000, {0, 1000}}, {333, 1000, {0, 1000}},  {100, 50, {0, 50}},
      {1, 40, {0, 40}},       {20, 40, {39, 1}},       {16, 61, {5, 56}},
  };
  for (const Case& c : kCases) {
    for (const uint8_t full : {uint8_t(kFullMaskWeight), uint8_t(8), MaskStrip::kPlainBytes}) {
      ExpectStretched<MaskScale>(c.mask_width, c.plane_width, c.strip, full);
      ExpectStretched<MaskStepQ8>(c.mask_width, c.plane_width, c.strip, full);
    }
  }
}

TEST(MaskStrip, NoMaskWeighsNothing) {
  MaskStrip stretched(ConstPlane(), {0, 32}, MaskScale(0, 32));
  const uint8_t* weights = stretched.Weights(0);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(weights[i], 0);
}

}  // namespace
}  // namespace vxcam::test
