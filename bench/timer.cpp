// Times one piece of the library through its public interface, for compare.py.
//
//   vxcam_bench CASE REPEATS WIDTH HEIGHT FRAMES.nv21
//
// Prints the best time in milliseconds and the peak memory, beyond the frames and the output, in
// bytes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bench/process_memory.h"
#include "examples/picture/picture.h"
#include "vxcam/face_detector.h"
#include "vxcam/hdr_module.h"
#include "vxcam/sfb_module.h"
#include "vxcam/superphoto_module.h"

namespace vxcam {
namespace {

using bench::StatusBytes;

using Frames = std::vector<Picture>;

[[noreturn]] void Fail() {
  std::fputs("vxcam_bench: the work failed\n", stderr);
  std::exit(1);
}

class Meter {
 public:
  // `work` returns whether it succeeded. It may stand for several `units`, such as frames.
  void Measure(const std::function<bool()>& work, int units = 1) {
    std::ofstream("/proc/self/clear_refs") << "5";  // restarts the high-water mark
    const long resident = StatusBytes("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    const bool succeeded = work();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (!succeeded) Fail();
    best_ms_ = std::min(best_ms_, took.count() / units);
    peak_bytes_ = std::max(peak_bytes_, StatusBytes("VmHWM:") - resident);
  }

  void Print() const { std::printf("%.3f %ld\n", best_ms_, peak_bytes_); }

 private:
  double best_ms_ = 1e30;
  long peak_bytes_ = 0;
};

class Module {
 public:
  explicit Module(const char* name) : module_(init_vx_camera_module(name)) {}
  ~Module() { module_->deinit_module(module_); }

  void Send(uint32_t event, void* param) { module_->send_event(module_, event, param); }
  bool Run(uint32_t event, void* param) {
    rc = -1;
    Send(event, param);
    return rc == 0;
  }

  int rc = -1;

 private:
  camera_module_t* module_;
};

// The modules of one case, made at its first run and ended after its last, as a camera's host
// keeps them from one shot to the next.
class Modules {
 public:
  Module& Named(const std::string& name) {
    std::unique_ptr<Module>& module = made_[name];
    if (!module) module = std::make_unique<Module>(name.c_str());
    return *module;
  }

 private:
  std::map<std::string, std::unique_ptr<Module>> made_;
};

std::vector<camera_image_t> Describe(Frames& pictures) {
  std::vector<camera_image_t> frames;
  for (Picture& picture : pictures) frames.push_back(picture.frame());
  return frames;
}

void Hdr(Frames pictures, Meter& meter, Modules& modules) {
  Picture output = pictures[0];
  std::vector<camera_image_t> frames = Describe(pictures);
  camera_image_t out = output.frame();
  Module& hdr = modules.Named("hdr");
  hdr_param_t param = {.burst = {{}, frames.data(), uint32_t(frames.size()), &out, {}, &hdr.rc}};
  meter.Measure([&] { return hdr.Run(kHdrProcessImageAnalyzed, &param); });
}

template <int kUpscale>
void Burst(Frames pictures, Meter& meter, Modules& modules) {
  Picture output(kUpscale * pictures[0].width, kUpscale * pictures[0].height);
  std::vector<camera_image_t> frames = Describe(pictures);
  std::vector<camera_image_t*> list;
  for (camera_image_t& frame : frames) list.push_back(&frame);
  camera_image_t out = output.frame();
  Module& superphoto = modules.Named("superphoto");
  superphoto_param_t param = {.cores = 4,
                              .frames = list.data(),
                              .out = &out,
                              .count = uint32_t(list.size()),
                              .rc = &superphoto.rc};
  meter.Measure([&] { return superphoto.Run(kSuperPhotoProcessImage, &param); });
}

void Beautify(Frames pictures, Meter& meter, Modules& modules) {
  const Picture before = pictures[0];
  camera_image_t frame = pictures[0].frame();
  Module& sfb = modules.Named("sfb");
  sfb_param_t param = {.sensor = {"imx298"}};
  sfb.Send(kSfbSensorConfig, &param);
  param.level = {6};
  sfb.Send(kSfbSetFaceBeautyLevel, &param);
  param.process = {&frame, &sfb.rc};
  meter.Measure([&] { return sfb.Run(kSfbProcessImage, &param); });
  if (pictures[0].bytes == before.bytes) Fail();
}

// With the beautifier's angles. In video mode the time is the mean over the frames. The detector
// is no module, so the library follows its trace property only once a module is opened: only where
// traces are asked for, since the module's pages would be counted out of the detector's peak.
template <uint32_t kMode>
void Detect(Frames pictures, Meter& meter, Modules& modules) {
  if (std::getenv("VXCAM_PERSIST_CAMERA_TRACE")) modules.Named("temp");
  constexpr int16_t kRolls[] = {0, 90, -90, 30, -30, 60, -60, kFdRollsEnd};
  const FdParams params = {.size = sizeof(FdParams),
                           .flags = kMode | kFdFlagColour | kFdFlagAngleHint | kFdFlagEyes,
                           .regionWidthPercent = 100,
                           .regionHeightPercent = 100,
                           .rolls = kRolls};
  std::vector<uint8_t> memory(4 << 20);
  FbHeap* heap;
  FdDetector* detector;
  JuxHdr2(memory.data(), memory.size(), &heap);
  FdDetectorCreate(heap, &params, &detector);
  const auto finds_face = [&](Picture& p) {
    const FdImage image = {sizeof(FdImage),         p.width, p.height, p.width,
                           kFdFormatNv21Contiguous, p.luma()};
    return detector->ops->detectStill(detector, &image, nullptr, nullptr) == kFbOk;
  };
  const auto mostly_found = [&] {
    return 10 * std::ranges::count_if(pictures, finds_face) >= 9 * std::ssize(pictures);
  };
  meter.Measure(mostly_found, pictures.size());
  detector->ops->destroy(detector);
}

const std::map<std::string, void (*)(Frames, Meter&, Modules&)> kCases = {
    {"hdr", Hdr},           {"burst", Burst<1>},   {"burst2x", Burst<2>},
    {"beautify", Beautify}, {"detect", Detect<0>}, {"track", Detect<kFdFlagVideo>}};

Frames ReadFrames(const char* path, int width, int height) {
  std::ifstream file(path, std::ios::binary);
  Frames frames;
  for (Picture frame(width, height);
       file.read(reinterpret_cast<char*>(frame.luma()), frame.bytes.size());) {
    frames.push_back(frame);
  }
  return frames;
}

}  // namespace
}  // namespace vxcam

int main(int argc, char** argv) {
  using namespace vxcam;
  const Frames frames =
      argc == 6 ? ReadFrames(argv[5], std::atoi(argv[3]), std::atoi(argv[4])) : Frames();
  if (frames.empty() || !kCases.contains(argv[1])) {
    std::fputs("usage: vxcam_bench CASE REPEATS WIDTH HEIGHT FRAMES.nv21\n", stderr);
    return 2;
  }
  Meter meter;
  {
    Modules modules;
    for (int repeat = 0; repeat < std::atoi(argv[2]); ++repeat)
      kCases.at(argv[1])(frames, meter, modules);
  }
  meter.Print();
}
