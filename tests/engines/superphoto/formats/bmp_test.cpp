/*
 * Exercises reading and writing of 24-bit BMP files against a byte-exact sample. Files are written
 * to a scratch device, read back through the C interface and the in-memory decoder, then damaged
 * one field at a time. Failures are judged by the return value and, for most cases, by the exact
 * text on stderr, which Refusal captures and frees of the changing path.
 */
#include "engines/superphoto/formats/bmp.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "tests/support/fault_injection.h"
#include "tests/support/scenes.h"
#include "tests/support/scratch_device.h"
#include "vxcam/superphoto_bmp.h"
#include "vxcam/superphoto_rgb.h"

namespace vxcam::superphoto {
namespace {

using namespace test;
using namespace std::string_literals;

// One column of two pixels: "abc" above "def".
const std::string kFile =
    "BM\74\0\0\0\0\0\0\0\66\0\0\0\50\0\0\0\1\0\0\0\2\0\0\0\1\0\30\0\0\0\0\0\6\0\0\0"s +
    std::string(16, 0) + "fedcba";

// Overwrites bytes without changing the file size. Patches that contain a zero byte need the s
// suffix, since a plain literal would end there.
std::string Patched(int offset, const std::string& bytes) {
  return std::string(kFile).replace(offset, bytes.size(), bytes);
}

class Bmp : public testing::Test {
 protected:
  // What a call that must fail prints, with "F" for the path.
  template <typename Call>
  std::string Refusal(Call call) {
    // Capturing starts before the call and ends right after it. The call must return zero or null;
    // its message is returned with the first mention of the path replaced.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(call());
    std::string text = testing::internal::GetCapturedStderr();
    const size_t at = text.find(path_);
    return at == text.npos ? text : text.replace(at, name_.size(), "F");
  }

  // The order of these three members matters: the name is made from the device, and path_ points
  // into the name.
  const ScratchDevice device_;
  const std::string name_ = device_.Path("/a.BMP");
  const char* const path_ = name_.c_str();
  int width_ = 0, height_ = 0, bits_ = 0;
};

TEST_F(Bmp, FilesHoldUnpaddedBottomUpBgr) {
  std::string pixels = "abcdef";
  _VDRGBImage image{1, 2, 3, VD_RGB_24, pixels.data()};
  ASSERT_EQ(vdWriteRGBImageBmp(&image, path_), 1);
  // Rows are stored bottom first and channels as BGR, so with one column the six bytes come out
  // exactly reversed. Three bytes per row would show any padding to a multiple of four.
  EXPECT_EQ(device_.Read("/a.BMP"), kFile);
  EXPECT_EQ(pixels, "abcdef");

  // The return value is the size of the pixel data, 1 * 2 * 3 bytes.
  EXPECT_EQ(CheckBmpImageInfo(path_, &width_, &height_, &bits_), 6);
  EXPECT_EQ(std::tuple(width_, height_, bits_), std::tuple(1, 2, 24));
  for (const int convert : {0, 1}) {
    EXPECT_EQ(
        ReadBmpImage(path_, static_cast<uint8_t*>(image.data), &width_, &height_, &bits_, convert),
        1);
    EXPECT_EQ(pixels, convert ? "abcdef" : "fedcba");
  }

  // Names that are too short or lack the extension are refused without a message. Both calls must
  // fail for the combined result to be false.
  for (const char* path : {"", "mp", "a.bmpx"}) {
    EXPECT_EQ(Refusal([&] { return vdWriteRGBImageBmp(&image, path) || vdReadRGBImageBmp(path); }),
              "");
  }
  image.format = VD_RGB_32;
  EXPECT_EQ(vdWriteRGBImageBmp(&image, path_), 0);
}

TEST_F(Bmp, ImagesSurviveTheRoundTrip) {
  const TestPlane pixels = RandomPlane(15, 7, 1);
  ASSERT_EQ(WriteBmpImage(path_, pixels.data(), 5, 7, 3, 1), 1);
  _VDRGBImage* image = vdReadRGBImageBmp(path_);
  ASSERT_TRUE(image);
  // Using the stride as plane width makes the comparison fail if the reader pads its 15-byte rows.
  EXPECT_EQ(TestPlane(ConstPlane(static_cast<uint8_t*>(image->data), image->stride, image->height)),
            pixels);
  vdReleaseRGBImage(&image);
}

TEST_F(Bmp, LyingFilesAreRefused) {
  const std::string bad_header = "ERROR: GetBmpImageHeader() failed\n";
  const std::string short_data = "ERROR: ReadBmpImage() fread(\"F\") data failed\n";
  // The first two files are one byte short of the 54-byte header and of the pixel data. The last
  // claims 8 bits per pixel: the header is accepted, but vdReadRGBImageBmp declines it silently,
  // whereas ReadBmpImage must still print something.
  const std::pair<std::string, std::string> kCases[] = {
      {kFile.substr(0, 53), "ERROR: CheckBmpImageInfo() fread(\"F\") header failed\n"},
      {kFile.substr(0, 59), short_data},
      {Patched(18, "\0\0\0\20"s), short_data},                        // 1.5 GiB
      {Patched(18, "\126\125\125\125\1"), bad_header},                // 2 bytes, modulo 2^32
      {Patched(18, "\377\377\377\377\376\377\377\377"), bad_header},  // -1 x -2
      {Patched(0, "PM"), bad_header},
      {Patched(30, "\1"), bad_header},
      {Patched(28, "\4"), bad_header},
      {Patched(28, "\10"), ""}};
  for (const auto& [file, message] : kCases) {
    device_.Write("/a.BMP", file);
    EXPECT_EQ(Refusal([&] { return vdReadRGBImageBmp(path_); }), message);
    uint8_t pixels[6];
    EXPECT_NE(Refusal([&] { return ReadBmpImage(path_, pixels, &width_, &height_, &bits_, 1); }),
              "");
    EXPECT_FALSE(DecodeBmp(std::vector<uint8_t>(file.begin(), file.end())));
  }
  device_.Write("/a.BMP", kFile.substr(0, 59));
  // Data cut short must already fail the size check; the wording is left open.
  Refusal([&] { return CheckBmpImageInfo(path_, &width_, &height_, &bits_); });
  device_.Remove("/a.BMP");
  EXPECT_EQ(Refusal([&] { return vdReadRGBImageBmp(path_); }),
            "ERROR: CheckBmpImageInfo() fopen(\"F\") failed \n");
}

TEST_F(Bmp, FailedWritesAreReported) {
  const TestPlane pixels(300, 10);
  const auto write = [&](const char* path, int bytes_per_pixel, int convert) {
    return Refusal(
        [&] { return WriteBmpImage(path, pixels.data(), 100, 10, bytes_per_pixel, convert); });
  };
  EXPECT_EQ(write(path_, 1, 1), "ERROR: ReverseRows failed\n");
  EXPECT_EQ(write("/", 3, 1), "ERROR: WriteBmpImage() fopen(\"/\") failed \n");
  // On Linux this device opens normally and fails on writing, which reaches the error path after a
  // successful fopen.
  EXPECT_EQ(write("/dev/full", 3, 0),
            "ERROR: WriteBmpImage() fwrite(\"/dev/full\") header failed\n");

  rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  // 1000 bytes leave room for the header but not for the 3000 bytes of pixels. Only the soft limit
  // drops, so it can be raised again.
  const rlimit small = {1000, limit.rlim_max};
  // Exceeding the limit would otherwise end the process by signal; ignored, it turns into a failed
  // write.
  std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  const std::string message = write(path_, 3, 1);
  // Restored before the comparison, so that the limit does not affect anything the test framework
  // writes.
  setrlimit(RLIMIT_FSIZE, &limit);
  EXPECT_EQ(message, "ERROR: WriteBmpImage() fwrite(\"F\") data failed\n");

  const ScopedFault fault(Fault::kAllocation, 0);
  EXPECT_EQ(WriteBmpImage(path_, pixels.data(), 100, 10, 3, 1), 0);
}

}  // namespace
}  // namespace vxcam::superphoto
