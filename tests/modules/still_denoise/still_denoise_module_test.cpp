#include "vxcam/still_denoise_module.h"

#include <gtest/gtest.h>

#include "framework/core/module_handle.h"
#include "framework/core/text_field.h"
#include "modules/image_data.h"
#include "tests/support/fault_injection.h"
#include "tests/support/guard_page.h"
#include "tests/support/log_recorder.h"
#include "tests/support/scratch_device.h"
#include "tests/support/standin_calls.h"
#include "tests/support/test_frame.h"

namespace vxcam::test {
namespace {

class StillDenoise : public testing::Test {
 protected:
  // Frame i is flat at 10 * i. Returns what frame 0 shows afterwards.
  int Run(const char* sensor, uint32_t config_set, uint32_t count) {
    std::vector<TestFrame> frames;
    std::vector<camera_image_t> images;
    for (uint32_t i = 0; i <= count; ++i) {
      images.push_back(frames.emplace_back(Picture(16, 8, 10 * i), 2 * i, 2).image());
    }
    std::vector<camera_image_t*> pointers;
    for (uint32_t i = 0; i < count; ++i) pointers.push_back(&images[i]);
    rc_ = -1;
    still_denoise_param_t param = {"",    "burst", pointers.data(), &images[out_], config_set,
                                   count, &rc_};
    SetText(param.sensor_name, sensor);
    module_.Send(kStillDenoiseProcessImage, param);
    const Picture result = frames[0].picture();
    EXPECT_EQ(result, Picture(16, 8, result.luma()[0]));
    return result.luma()[0];
  }

  LogRecorder log_;
  StandinCalls calls_;
  int out_ = 0;
  int rc_ = -1;
  ModuleHandle<still_denoise_param_t> module_{init_vx_still_denoise_module()};
};

TEST_F(StillDenoise, TheTuningFollowsSensorSetAndCount) {
  const struct {
    const char* sensor;
    uint32_t set, count;
    std::string settings;
    int level;
  } cases[] = {
      {"imx179", 0, 5, "5 3 1 3 3 100 100 0 ", 20},  {"imx298", 0, 2, "2 2 0 2 3 100 100 0 ", 5},
      {"imx298", 1, 1, "1 7 2 2 3 100 100 0 ", 0},   {"imx298", 1, 6, "6 7 3 3 3 100 100 0 ", 25},
      {"imx298", 0, 1, "1 3 2 3 1 100 100 500 ", 0}, {"imx179", 0, 6, "1 3 2 3 1 100 100 500 ", 0},
      {"imx179", 1, 3, "1 3 2 3 1 100 100 500 ", 0}, {"imx298", 2, 3, "1 3 2 3 1 100 100 500 ", 0},
      {"imx29", 0, 3, "1 3 2 3 1 100 100 500 ", 0},  {"imx298", 0, 0, "0 3 2 3 1 100 100 500 ", 0}};
  for (const auto& [sensor, set, count, expected, level] : cases) {
    EXPECT_EQ(Run(sensor, set, count), level);
    EXPECT_EQ(rc_, 0);
    std::string settings;
    for (const std::string& call : calls_.Take()) {
      const size_t space = call.find(' ');
      if (std::isupper(call[0]) && space != call.npos) settings += call.substr(space + 1) + " ";
    }
    EXPECT_EQ(settings, expected) << sensor << " " << set << " " << count;
  }
  EXPECT_EQ(log_.Count("cfg->input_image_cnt(1) exceed input_image_cnt(0)"), 1);
}

TEST_F(StillDenoise, AFailingCallIsLoggedAndTheJobGoesOn) {
  const struct {
    const char *call, *message, *last_call;
    int level;
  } cases[] = {{"initialize", "initialize fail", "initialize 16x8", 0},
               {"start", "start", "finalize", 10},
               {"add", "addImage", "result", 0},
               {"result", "getResult", "result", 0},
               {"reset", "reset", "reset", 10},
               {"finalize", "finalize", "finalize", 10}};
  for (const auto& [call, message, last_call, level] : cases) {
    calls_.Fail(call);
    EXPECT_EQ(Run("imx179", 0, 3), level) << call;
    EXPECT_EQ(rc_, 0);
    EXPECT_EQ(calls_.Take().back(), last_call);
    EXPECT_GE(log_.Count(std::string("morpho_ImageStabilizer4_") + message + " ret=fffffffb"), 1);
  }
}

TEST_F(StillDenoise, SurvivesEveryFailedAllocation) {
  for (int nth = 0;; ++nth) {
    const ScopedFault fault(Fault::kAllocation, nth);
    const int level = Run("imx179", 0, 3);
    EXPECT_EQ(rc_, 0);
    EXPECT_EQ(level, fault.struck() ? 0 : 10);
    if (!fault.struck()) break;
  }
  EXPECT_GE(log_.Count("buf2 ion_alloc faile"), 1);
}

TEST_F(StillDenoise, DisabledOrWithoutItsLibraryItLeavesFrameZero) {
  constexpr char kLibrary[] = "/system/lib/libmorpho_image_stab4.so";
  const ScratchDevice device;
  const host::SettingOverride dump("persist.camera.lldump", "1");
  const auto expect_untouched = [&](const char* message) {
    EXPECT_EQ(Run("imx179", 0, 3), 0);
    EXPECT_EQ(rc_, 0);
    EXPECT_EQ(log_.Count(message), 1) << message;
  };
  {
    const host::SettingOverride off("persist.camera.still_denoise.en", "0");
    expect_untouched("still denoise disabled");
  }
  device.Remove(kLibrary);
  expect_untouched("load_api: failed to open lib /system/lib/libmorpho_image_stab4.so");
  device.Write(kLibrary, device.Read("/system/vendor/lib/libmpbase.so"));
  expect_untouched("load_api: can't load sym");
  const std::string gray(64, '\x80');
  EXPECT_EQ(device.Read("/data/misc/camera/burst_lowlight_in_2_16x8_0.yuv"),
            std::string(128, 20) + gray);
  EXPECT_EQ(device.Read("/data/misc/camera/burst_lowlight_out_0_16x8_0.yuv"),
            std::string(128, 0) + gray);
}

TEST_F(StillDenoise, RefusesAnotherOutputAndMissingFrames) {
  out_ = 1;
  EXPECT_EQ(Run("imx179", 0, 3), 0);
  camera_image_t image = {};
  camera_image_t* frames[] = {&image, nullptr};
  module_.Send(kStillDenoiseProcessImage, {"imx179", "", frames, &image, 0, 2, &rc_});
  EXPECT_EQ(rc_, -1);
  EXPECT_EQ(calls_.Take(), Calls());
}

// Frames whose planes share the buffer as base, as the README lays them out, the luma `lead` bytes
// into it, and the chroma behind the luma. The bytes before the luma and after the chroma are the
// host's: the first are marked, differently in each frame, the last are a page that faults.
class SharedBaseFrames {
 public:
  static constexpr uint32_t kWidth = 32, kHeight = 16, kLuma = kWidth * kHeight;
  static constexpr uint8_t kLead = 0xee;

  SharedBaseFrames(uint32_t lead, std::initializer_list<std::pair<uint8_t, uint8_t>> values)
      : lead_(lead) {
    for (const auto& [luma, chroma] : values) {
      const uint8_t mark = uint8_t(kLead + buffers_.size());
      GuardedBytes& bytes = *buffers_.emplace_back(new GuardedBytes(lead + kLuma * 3 / 2, mark));
      std::memset(bytes.data() + lead, luma, kLuma);
      std::memset(bytes.data() + lead + kLuma, chroma, kLuma / 2);
      images_.push_back({.planes = {{bytes.data(), lead, kWidth, kHeight, kWidth, kHeight, kLuma},
                                    {bytes.data(), lead + kLuma, kWidth, kHeight / 2, kWidth,
                                     kHeight / 2, kLuma / 2}},
                         .buffer = bytes.data(),
                         .total_size = uint32_t(bytes.size())});
    }
    for (camera_image_t& image : images_) pointers_.push_back(&image);
  }

  camera_image_t** frames() { return pointers_.data(); }
  uint32_t count() const { return uint32_t(images_.size()); }

  // Whether frame 0 holds `luma` and `chroma` throughout, and the bytes before it are untouched.
  bool FirstHolds(uint8_t luma, uint8_t chroma) const {
    const uint8_t* bytes = buffers_[0]->data();
    const auto all = [](const uint8_t* from, size_t size, uint8_t value) {
      return std::all_of(from, from + size, [&](uint8_t byte) { return byte == value; });
    };
    return all(bytes, lead_, kLead) && all(bytes + lead_, kLuma, luma) &&
           all(bytes + lead_ + kLuma, kLuma / 2, chroma);
  }

 private:
  uint32_t lead_;
  std::vector<std::unique_ptr<GuardedBytes>> buffers_;
  std::vector<camera_image_t> images_;
  std::vector<camera_image_t*> pointers_;
};

TEST_F(StillDenoise, MergesEachPlaneWhereItsOffsetPutsIt) {
  for (const uint32_t lead : {0u, 4096u}) {
    SharedBaseFrames burst(lead, {{10, 100}, {20, 110}, {30, 120}});
    module_.Send(kStillDenoiseProcessImage,
                 {"imx179", "", burst.frames(), burst.frames()[0], 0, burst.count(), &rc_});
    EXPECT_EQ(rc_, 0);
    EXPECT_TRUE(burst.FirstHolds(20, 110)) << lead;
  }
}

// The library writes its result over frame 0, so the output must describe frame 0's own pixels.
TEST_F(StillDenoise, TakesAnOutputOnlyWhereItShowsFrameZero) {
  SharedBaseFrames burst(4096, {{10, 100}, {30, 120}});
  camera_image_t apart = *burst.frames()[0];
  for (camera_plane_t& plane : apart.planes) plane.base = RowOf(plane), plane.offset = 0;
  camera_image_t earlier = *burst.frames()[0];
  for (camera_plane_t& plane : earlier.planes) plane.offset -= 2048;
  // The same first rows, but the luma's others elsewhere: it still ends within the buffer, though
  // its last rows lie on the chroma's.
  camera_image_t wider = *burst.frames()[0];
  wider.planes[0].stride += SharedBaseFrames::kWidth / 2;

  for (camera_image_t* out : {&earlier, &wider}) {
    module_.Send(kStillDenoiseProcessImage, {"imx179", "", burst.frames(), out, 0, 2, &rc_});
    EXPECT_EQ(rc_, -1);
    EXPECT_TRUE(burst.FirstHolds(10, 100));
  }
  EXPECT_EQ(log_.Count("morpho lib need 1st input buffer as output buffer"), 1);
  EXPECT_EQ(log_.Count("the chroma lies over the luma's picture"), 1);
  module_.Send(kStillDenoiseProcessImage, {"imx179", "", burst.frames(), &apart, 0, 2, &rc_});
  EXPECT_EQ(rc_, 0);
  EXPECT_TRUE(burst.FirstHolds(20, 110));
}

// A flat frame of an odd or even picture in one buffer of `kPadding` bytes elsewhere: its luma at
// `stride`, its rows of pairs `chroma_width` bytes wide at `chroma_offset` from the buffer, at the
// luma's stride, `chroma_rows` of them. Frame 0's declared bytes of pairs past those that the
// library reads, W a row of the picture's rows of pairs, hold `kOwn`, so that a byte that the merge
// leaves shows.
struct FlatLayout {
  const char* name;
  uint32_t width, height, stride, chroma_offset, chroma_width, chroma_rows;
  uint32_t chroma_stride = 0;  // 0: the luma's

  uint32_t pairs_stride() const { return chroma_stride ? chroma_stride : stride; }
};

class FlatFrame {
 public:
  static constexpr uint8_t kPadding = 0xee, kOwn = 7;

  FlatFrame(const FlatLayout& layout, uint8_t luma, uint8_t cr, uint8_t cb, bool first)
      : bytes_(std::max(layout.stride * layout.height,
                        layout.chroma_offset + layout.pairs_stride() * layout.chroma_rows),
               kPadding) {
    const auto& [name, width, height, stride, chroma_offset, chroma_width, chroma_rows, _] = layout;
    const uint32_t chroma_stride = layout.pairs_stride();
    uint8_t* const base = bytes_.data();
    image_ = {.planes = {{base, 0, stride, height, width, height, stride * height},
                         {base, chroma_offset, chroma_stride, chroma_rows, chroma_width,
                          chroma_rows, chroma_stride * chroma_rows}},
              .buffer = base,
              .total_size = uint32_t(bytes_.size())};
    for (uint32_t y = 0; y < height; ++y) std::memset(RowOf(image_.planes[0], y), luma, width);
    for (uint32_t y = 0; y < chroma_rows; ++y) {
      uint8_t* const row = RowOf(image_.planes[1], y);
      for (uint32_t x = 0; x < chroma_width; ++x) {
        const bool pictured = x < width && y < height / 2;
        row[x] = first && !pictured ? kOwn : x % 2 == 0 ? cr : cb;
      }
    }
  }

  camera_image_t* image() { return &image_; }

  // The bytes expected where the frame holds `luma` and each of its rows of pairs `cr` and `cb`,
  // the rest as it was.
  std::vector<uint8_t> Expected(uint8_t luma, uint8_t cr, uint8_t cb) const {
    std::vector<uint8_t> expected(bytes_.data(), bytes_.data() + bytes_.size());
    const auto at = [&](const camera_plane_t& plane, uint32_t y) {
      return expected.data() + (RowOf(plane, y) - bytes_.data());
    };
    const auto& [l, c] = image_.planes;
    for (uint32_t y = 0; y < l.height; ++y) std::memset(at(l, y), luma, l.width);
    for (uint32_t y = 0; y < c.height; ++y) {
      for (uint32_t x = 0; x < c.width; ++x) at(c, y)[x] = x % 2 == 0 ? cr : cb;
    }
    return expected;
  }

  std::vector<uint8_t> Bytes() const {
    return std::vector(bytes_.data(), bytes_.data() + bytes_.size());
  }

  // Each byte that is not as expected, as "offset: held (expected)".
  std::string Differences(const std::vector<uint8_t>& expected) const {
    std::string differences;
    for (size_t i = 0; i < expected.size(); ++i) {
      if (bytes_.data()[i] == expected[i]) continue;
      differences += std::to_string(i) + ": " + std::to_string(bytes_.data()[i]) + " (" +
                     std::to_string(expected[i]) + ") ";
    }
    return differences;
  }

 private:
  GuardedBytes bytes_;
  camera_image_t image_;
};

// The library writes every row of pairs as wide as a row of luma, the picture's rows of pairs
// alone: frame 0 gets the merge in every byte that it declares, the odd width's last pair and the
// odd height's row of pairs included, and nothing else.
TEST_F(StillDenoise, MergesEveryDeclaredByteOfFrameZeroAndNoOther) {
  const struct {
    FlatLayout first;
    FlatLayout second;
  } cases[] = {
      // The rows of pairs in the padding of the luma's first two rows, where a row of pairs
      // written as wide as the luma's ends on the first pixel of the next luma row.
      {{"pairs in the luma's padding", 5, 4, 9, 5, 4, 2}, {"behind", 5, 4, 9, 36, 4, 2}},
      {{"W + 1", 5, 4, 9, 36, 6, 2}, {"W + 1", 5, 4, 9, 36, 6, 2}},
      {{"W + 3", 5, 4, 9, 36, 8, 2}, {"W + 3", 5, 4, 9, 36, 8, 2}},
      {{"W + 1 of an odd height", 5, 5, 9, 45, 6, 3}, {"W + 1", 5, 5, 9, 45, 6, 3}},
      {{"W + 1 and a row past the picture's", 6, 4, 9, 36, 6, 3}, {"W", 6, 4, 9, 36, 6, 2}},
      // A half pair merged from the other frame's padding.
      {{"W beside W - 1", 5, 4, 9, 36, 5, 2}, {"W - 1", 5, 4, 9, 36, 4, 2}},
  };
  for (const auto& [first_layout, second_layout] : cases) {
    FlatFrame first(first_layout, 100, 140, 60, true);
    FlatFrame second(second_layout, 120, 160, 80, false);
    const std::vector<uint8_t> other = second.Bytes();
    camera_image_t* frames[] = {first.image(), second.image()};
    rc_ = -1;
    module_.Send(kStillDenoiseProcessImage, {"imx298", "", frames, frames[0], 0, 2, &rc_});
    EXPECT_EQ(rc_, 0) << first_layout.name;
    EXPECT_EQ(first.Differences(first.Expected(110, 150, 70)), "") << first_layout.name;
    EXPECT_EQ(second.Differences(other), "") << first_layout.name;
  }
}

// Frame 0 is merged from a copy, for its rows of pairs are narrower than the luma's, and so is
// frame 1, whose rows of pairs lie closer than that. Where either copy finds no memory, nothing is
// merged and frame 0 is as it was.
TEST_F(StillDenoise, LeavesFrameZeroAsItWasWhereACopyFindsNoMemory) {
  for (int nth = 0;; ++nth) {
    FlatFrame first({"pairs in the luma's padding", 5, 4, 9, 5, 4, 2}, 100, 140, 60, true);
    FlatFrame second({"pairs at a stride of their width", 5, 4, 9, 36, 4, 2, 4}, 120, 160, 80,
                     false);
    const std::vector<uint8_t> before = first.Bytes();
    camera_image_t* frames[] = {first.image(), second.image()};
    rc_ = -1;
    const ScopedFault fault(Fault::kAllocation, nth);
    module_.Send(kStillDenoiseProcessImage, {"imx298", "", frames, frames[0], 0, 2, &rc_});
    EXPECT_EQ(rc_, 0);
    if (!fault.struck()) {
      EXPECT_EQ(first.Differences(first.Expected(110, 150, 70)), "");
      break;
    }
    EXPECT_EQ(first.Differences(before), "") << "allocation " << nth;
  }
  EXPECT_GE(log_.Count("failed to lay out the frames"), 2);
}

TEST(ImageData, OwnsItsPixelsUnlessItWraps) {
  morpho_ImageData* owner = create_morpho_ImageData(6, 4, 6, false);
  EXPECT_EQ(owner->chroma - owner->luma, 24);
  owner->chroma[11] = 1;
  morpho_ImageData* wrapper = create_morpho_ImageData(6, 4, 6, true);
  EXPECT_EQ(std::exchange(wrapper->luma, owner->luma), nullptr);
  EXPECT_EQ(finalize_morpho_imageData(wrapper, true), 0);
  EXPECT_EQ(finalize_morpho_imageData(owner, false), 0);
  // Blocks past what a 32-bit size holds, one of them of 2^32 bytes exactly.
  for (const auto& [width, height] : {std::pair(65536u, 65536u), {65536u, 43691u}}) {
    EXPECT_EQ(create_morpho_ImageData(width, height, width, false), nullptr)
        << width << " x " << height;
  }
}

}  // namespace
}  // namespace vxcam::test
