// A host of the eis module that keeps what comes back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <tuple>
#include <vector>

#include "framework/core/module_handle.h"
#include "tests/support/log_recorder.h"
#include "tests/support/standin_calls.h"
#include "tests/support/tally.h"
#include "tests/support/test_frame.h"
#include "vxcam/eis_module.h"

namespace vxcam::test {

// The host's side of a stream: a buffer for each frame, with the records that the gyro stabiliser
// reads of it, and what came back of them, in the order that it came.
class EisHost {
 public:
  // The frame's number, its time, and whether it was dropped.
  using Return = std::tuple<int, uint64_t, uint32_t>;

  struct HostBuffer : eis_host_buffer_t {
    EisHost* host;
    int number;
    TestFrame frame;
    eis_host_frame_t record;
    eis_host_slot_t own_slot;
  };

  // The callback of a prepare: `handle` is a HostBuffer. On the module's thread.
  static void Returned(void* handle, uint64_t time, uint32_t dropped) {
    const auto& buffer = *static_cast<HostBuffer*>(handle);
    EisHost& host = *buffer.host;
    host.returns_.emplace_back(buffer.number, time, dropped);
    if (host.on_return) host.on_return(buffer);
    host.returned_.Add();
  }

  // The next buffer, for `frame`. Its own record says that frame n is from n seconds and 7
  // nanoseconds.
  HostBuffer& Add(TestFrame frame) {
    const uint32_t number = buffers_.size();
    buffers_.push_back({{}, this, int(number), std::move(frame)});
    HostBuffer& buffer = buffers_.back();
    const camera_plane_t luma = buffer.frame.image().planes[0];
    buffer.record = {{luma.width, luma.height, luma.stride, luma.scanlines},
                     number,
                     7,
                     100 + number,
                     {},
                     luma.base};
    buffer.own_slot.frame = &buffer.record;
    buffer.slot = &buffer.own_slot;
    return buffer;
  }

  // How many times the buffer has come back so far.
  int ReturnsOf(const HostBuffer& buffer) const {
    return int(std::ranges::count(returns_, buffer.number,
                                  [](const Return& back) { return std::get<0>(back); }));
  }

  std::deque<HostBuffer> buffers_;
  std::vector<Return> returns_;
  Tally returned_;
  // Called with each buffer as it comes back, once it is among returns_.
  std::function<void(const HostBuffer&)> on_return;
};

class EisTest : public testing::Test, public EisHost {
 protected:
  // The stream's rows are `extra_columns` longer than its picture, as are the frames' unless said.
  void Prepare(eis_prepare_t stream, uint32_t extra_columns = kExtraColumns) {
    stream.stride = stream.width + extra_columns;
    stream.scanlines = stream.height + kExtraRows;
    stream.callback = Returned;
    module_.Send(kEisPrepareProcess, {.prepare = stream});
  }

  // How the planes of one picture are described.
  enum class Layout {
    kEachAtItsBase,   // the chroma behind the luma, each plane at its own base
    kChromaAtBuffer,  // the same, with the buffer as the chroma's base too, as the README shows
    kChromaApart,     // the chroma in a buffer of its own
  };

  HostBuffer& Send(const Picture& picture, uint64_t time = 0,
                   Layout layout = Layout::kEachAtItsBase) {
    return Send(layout == Layout::kChromaApart
                    ? TestFrame::ChromaApart(picture, kExtraColumns, kExtraRows)
                    : TestFrame(picture, kExtraColumns, kExtraRows),
                time, [&](camera_image_t& image) {
                  if (layout != Layout::kChromaAtBuffer) return;
                  camera_plane_t &luma = image.planes[0], &chroma = image.planes[1];
                  chroma.offset = uint32_t(RowOf(chroma) - luma.base);
                  chroma.base = luma.base;
                });
  }

  // `frame`, its descriptor as `describe` leaves it.
  HostBuffer& Send(TestFrame frame, uint64_t time,
                   const std::function<void(camera_image_t&)>& describe) {
    HostBuffer& buffer = Add(std::move(frame));
    camera_image_t image = buffer.frame.image();
    describe(image);
    module_.Send(kEisProcessImage, {.frame = {image, time, 1, 2, &buffer}});
    return buffer;
  }

  // Whether the buffer starts with the central 1280 x 720 of `scene`, closed up.
  static bool HoldsCentre(const HostBuffer& buffer, const Picture& scene) {
    const int left = (scene.width - 1280) / 2, top = (scene.height - 720) / 2;
    const auto same = [&](int to_row, const uint8_t* plane, int row) {
      return std::equal(plane + row * scene.width + left, plane + row * scene.width + left + 1280,
                        buffer.record.pixels + to_row * 1280);
    };
    bool holds = true;
    for (int y = 0; y < 720; ++y) holds &= same(y, scene.luma(), top + y);
    for (int y = 0; y < 360; ++y) holds &= same(736 + y, scene.chroma(), top / 2 + y);
    return holds;
  }

  static constexpr uint32_t kExtraColumns = 12;
  static constexpr uint32_t kExtraRows = 2;

  LogRecorder log_;
  StandinCalls calls_;
  ModuleHandle<eis_param_t> module_{init_vx_eis_module()};
};

}  // namespace vxcam::test
