// The ways a host can describe a frame that does not fit its buffer, one change each.
#pragma once

#include <utility>
#include <vector>

#include "vxcam/camera_image.h"

namespace vxcam::test {

struct MisfitFrame {
  const char* name;
  camera_image_t image;
};

// `fitting` made not to fit, each way once. Its planes lie in one buffer of total_size bytes.
inline std::vector<MisfitFrame> MisfitsOf(const camera_image_t& fitting) {
  const auto changed = [&](auto change) {
    camera_image_t image = fitting;
    change(image.planes[0], image.planes[1], image);
    return image;
  };
  using P = camera_plane_t;
  using I = camera_image_t;
  // The same chroma, reached from the luma's base, as one buffer of both planes is described: so
  // that its offset counts against total_size.
  const auto from_luma_base = [](const P& l, P& c) {
    c.offset += uint32_t(c.base - l.base);
    c.base = l.base;
  };
  return {
      {"chroma offset past total_size",
       changed([](P&, P& c, I& i) { c.offset = i.total_size - c.size + 4096; })},
      {"chroma offset that wraps", changed([](P&, P& c, I&) { c.offset = 0xFFFFF000; })},
      {"null bases", changed([](P& l, P& c, I&) { l.base = c.base = nullptr; })},
      {"null chroma base", changed([](P&, P& c, I&) { c.base = nullptr; })},
      {"stride below width", changed([](P& l, P&, I&) { l.stride = l.width - 2; })},
      {"height above scanlines", changed([](P& l, P&, I&) { l.height = l.scanlines + 2; })},
      {"luma offset past the buffer", changed([](P& l, P&, I& i) { l.offset = i.total_size; })},
      {"65536 x 65536 planes", changed([](P& l, P& c, I&) {
         l.width = l.stride = l.height = l.scanlines = c.width = c.stride = 65536;
         c.height = c.scanlines = 32768;
       })},
      {"total_size 100", changed([](P&, P&, I& i) { i.total_size = 100; })},
      {"chroma short of the picture", changed([](P&, P& c, I&) { c.height /= 2; })},
      // Each just past its bound, where a check off by one, or in 32 bits, would let it through.
      {"luma of 65536 x 65536 whose size wraps to 0", changed([](P& l, P&, I&) {
         l.stride = l.scanlines = 65536;
         l.size = l.stride * l.scanlines;
       })},
      {"chroma a pair narrower than the luma", changed([](P&, P& c, I&) { c.width -= 2; })},
      {"chroma a row short of half the luma",
       changed([](P& l, P& c, I&) { c.height = l.height / 2 - 1; })},
      {"chroma scanlines one past total_size", changed([=](P& l, P& c, I& i) {
         from_luma_base(l, c);
         c.scanlines = (i.total_size - c.offset) / c.stride + 1;
         c.size = c.stride * c.scanlines;
       })},
      {"total_size a byte short", changed([=](P& l, P& c, I& i) {
         from_luma_base(l, c);
         i.total_size = c.offset + c.size - 1;
       })},
      {"width one past the stride", changed([](P& l, P&, I&) { l.width = l.stride + 1; })},
      {"luma a row past its scanlines, the chroma covering it",
       changed([](P& l, P&, I&) { l.height = l.scanlines + 1; })},
      // Each plane within the buffer, but a writer of either would change the other's picture.
      {"chroma over the luma's picture", changed([](P& l, P& c, I&) {
         c.base = l.base;
         c.offset = l.offset;
       })},
  };
}

}  // namespace vxcam::test
