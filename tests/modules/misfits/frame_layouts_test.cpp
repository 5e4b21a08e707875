// Every door that takes a host's frame reads it as it is laid out: the same pixels, described each
// way that fits, give the packed description's result, or the door's documented refusal with
// nothing read or written, and no byte outside the planes changes.
#include <gtest/gtest.h>

#include <deque>

#include "tests/modules/misfits/doors.h"
#include "tests/support/laid_out_frame.h"
#include "tests/support/log_recorder.h"
#include "tests/support/test_frame.h"

namespace vxcam::test {
namespace {

struct Layout {
  const char* name;
  LaidOutFrame (*lay)(const Picture&);
  // Whether the event's other frames lie as the README lays them out, in place of `lay`.
  bool beside_the_readmes = false;
};

const Layout kLayouts[] = {
    {"the README's", LaidOutFrame::ReadmeLayout},
    {"each plane at its own base", LaidOutFrame::OwnBases},
    {"the luma at an offset",
     [](const Picture& picture) { return LaidOutFrame::LumaAtOffset(picture); }},
    {"chroma at a wider stride", LaidOutFrame::WideChroma},
    {"chroma in a block of its own", LaidOutFrame::ChromaApart},
    {"chroma in a block of its own, total_size the luma's", LaidOutFrame::ChromaApartSizedByLuma},
    {"padded rows", [](const Picture& picture) { return LaidOutFrame::PaddedRows(picture); }},
    // Nothing checks a plane's size, so nothing may read it.
    {"the README's, no plane's size told",
     [](const Picture& picture) {
       LaidOutFrame frame = LaidOutFrame::ReadmeLayout(picture);
       frame.ForgetSizes();
       return frame;
     }},
    // Frame 0's scanlines, but not its stride: a reader of every frame in frame 0's geometry reads
    // the others past their rows.
    {"rows 64 columns longer beside the README's",
     [](const Picture& picture) { return LaidOutFrame::PaddedRows(picture, 64, 0); }, true},
};

// The layouts that a door's header says it refuses: the jpeg module and the gyro stabiliser take
// only a frame whose chroma follows its luma at its stride, the video refiner one whose chroma
// follows its luma at any stride, the device's HDR library only frames packed at offset 0 in the
// dark frame's geometry, and the motion and face-beauty libraries find both planes within the
// frame's buffer. Motion compares two frames only of one geometry: beside a packed pair, a
// frame whose planes lie elsewhere from its buffer, or at other strides, gives no answer until the
// other place holds one like it.
bool Refuses(std::string_view door, std::string_view layout) {
  const bool apart = layout.starts_with("chroma in a block of its own");
  const bool wide = layout == "chroma at a wider stride";
  const bool beside = layout.ends_with("beside the README's");
  if (door == "jpeg" || door == "eis_gyro_stabiliser") return apart || wide;
  if (door.starts_with("hdr_device")) {
    return apart || wide || beside || layout == "the luma at an offset";
  }
  if (door.starts_with("motion") && beside) return true;
  if (door == "eis_video_refiner" || door.starts_with("face_beauty")) return apart;
  if (door.starts_with("motion") && door.ends_with("after_a_packed_pair")) {
    return !layout.starts_with("the README's") && layout != "each plane at its own base";
  }
  if (door.starts_with("motion")) return apart;
  return false;
}

class FrameLayout : public testing::TestWithParam<Door> {};

TEST_P(FrameLayout, GivesThePackedResultOrTheDocumentedRefusal) {
  const LogRecorder log;
  const auto& [door, pass] = GetParam();
  Outcome packed;
  std::vector<Picture> inputs;
  {
    std::deque<TestFrame> frames;
    packed = pass([&](const Picture& picture, Role) {
      const TestFrame& frame = frames.emplace_back(picture);
      inputs.push_back(picture);
      return Laid{frame.image(), frame.image()};
    });
  }
  ASSERT_TRUE(packed.ok);
  // A door that gave back a frame as it came would pass every layout that it read wrongly.
  ASSERT_TRUE(std::ranges::none_of(
      inputs, [&](const Picture& input) { return packed.result == input.bytes; }));
  for (const auto& [layout, lay, beside_the_readmes] : kLayouts) {
    std::deque<LaidOutFrame> frames;
    std::vector<Picture> shown;
    const Outcome outcome = pass([&](const Picture& picture, Role role) {
      const bool beside = beside_the_readmes && role != Role::kUnderTest;
      const camera_image_t frame =
          frames.emplace_back(beside ? LaidOutFrame::ReadmeLayout(picture) : lay(picture)).image();
      shown.push_back(PictureOf(frame));
      return Laid{frame, frame};
    });
    std::string faults;
    const bool refused = Refuses(door, layout);
    if (refused && outcome.ok) faults += " taken, where it is to be refused;";
    if (!refused && !outcome.ok) faults += " failed;";
    if (!refused && outcome.ok && outcome.result != packed.result)
      faults += " a result other than the packed frames';";
    for (size_t i = 0; i < frames.size(); ++i) {
      if (refused && PictureOf(frames[i].image()) != shown[i]) faults += " refused, but written;";
      if (!frames[i].GuardsIntact())
        faults += " wrote outside the planes of frame " + std::to_string(i) + ";";
    }
    EXPECT_EQ(faults, "") << layout;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryModule, FrameLayout, testing::ValuesIn(ModuleDoors()),
                         [](const auto& door) { return std::string(door.param.name); });
INSTANTIATE_TEST_SUITE_P(EveryJob, FrameLayout, testing::ValuesIn(ServiceDoors()),
                         [](const auto& door) { return std::string(door.param.name); });

}  // namespace
}  // namespace vxcam::test
