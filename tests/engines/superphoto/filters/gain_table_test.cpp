#include "engines/superphoto/filters/gain_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace vxcam::superphoto {
namespace {

struct Setting {
  GainCurve curve;
  float amount;
  float threshold;
  GainKnee knee;
  bool small_in_bytes;  // whether the vectors answer for small details
};

// The sharpeners' own curves and knees at the amounts that the engine passes, and the settings
// that the bytes cannot hold: gains below 0, above a byte, or one at a detail of 0.
constexpr GainCurve kMasked{0.7692308f, 0.86956525f, 1, 60};
constexpr GainCurve kUnmasked{0.8f, 0.9090909f, 2, 255};
constexpr GainCurve kDeep{0.8f, 0.9090909f, 2, 1023};
const Setting kSettings[] = {
    {kMasked, 1, 10, {15, 2}, true},
    {kMasked, 2.3f, 10, {10, 10}, true},
    {kMasked, 1.5f, 4, GainKnee::Ceiling(3), true},
    {kMasked, 0.7f, 0, GainKnee::Ceiling(7), true},
    {kUnmasked, 1, 10, {}, true},
    {kUnmasked, 2.3f, 25, {}, true},
    {kUnmasked, 32, 10, {}, true},
    {kDeep, 40, 1, {}, false},
    {kMasked, -1, 10, {15, 2}, false},
    {kMasked, 1, 10, GainKnee::Ceiling(-2), false},
};

// Every detail once in order, then all of them shuffled, then small ones alone, with a tail
// that no whole vector covers: the vectors give the whole table's gains, fall back to it where
// a vector holds one large detail, and leave the tail to it.
template <int kTop>
void ExpectTheTablesGains(const Setting& setting) {
  using Table = GainTable<kTop>;
  const Table table(setting.curve, setting.amount, setting.threshold, setting.knee);
  EXPECT_EQ(table.ReadsSmallDetailsInBytes(), setting.small_in_bytes);
  std::vector<int16_t> details;
  for (int detail = -Table::kMaxDetail; detail <= Table::kMaxDetail; ++detail)
    details.push_back(int16_t(detail));
  std::mt19937 random(7);
  std::vector<int16_t> shuffled = details;
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  details.insert(details.end(), shuffled.begin(), shuffled.end());
  for (int i = 0; i < 4000; ++i) details.push_back(int16_t(int(random() % 63) - 31));
  details.push_back(-31);
  details.push_back(5);
  details.push_back(Table::kMaxDetail);

  std::vector<int16_t> vectors = details, plain = details;
  table.LookUp(vectors.data(), int(vectors.size()));
  table.LookUpPlainly(plain.data(), int(plain.size()));
  for (size_t i = 0; i < details.size(); ++i)
    ASSERT_EQ(vectors[i], plain[i]) << "detail " << details[i] << " at " << i;
}

TEST(GainTable, VectorsGiveTheWholeTablesGains) {
  for (const Setting& setting : kSettings) {
    SCOPED_TRACE(testing::Message() << "amount " << setting.amount << ", threshold "
                                    << setting.threshold << ", cap " << setting.curve.cap);
    ExpectTheTablesGains<255>(setting);
    ExpectTheTablesGains<1023>(setting);
  }
}

}  // namespace
}  // namespace vxcam::superphoto
