// BMP files.
#include "engines/superphoto/formats/bmp.h"

#include "tests/fuzz/input.h"
#include "vxcam/superphoto_rgb.h"

using namespace vxcam;

// Starts from a sound file, which the input then overwrites in places and cuts short.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  test::FuzzInput input(data, size);
  const superphoto::BmpShape shape = {input.Between(1, 9), input.Between(1, 9), 24};
  const superphoto::BmpHeader header = superphoto::MakeBmpHeader(shape);
  std::vector<uint8_t> file(header.begin(), header.end());
  file.resize(file.size() + shape.PixelBytes());
  for (int change = input.Between(0, 8); change > 0; --change) {
    file[input.Between(0, header.size() - 1)] = input.Between(0, 255);
  }
  const std::vector<uint8_t> cut(file.begin(),
                                 file.end() - (input.Rarely() ? input.Between(0, file.size()) : 0));
  _VDRGBImage* image = superphoto::DecodeBmp(cut);
  vdReleaseRGBImage(&image);
  return 0;
}
