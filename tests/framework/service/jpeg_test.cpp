// The jpeg module, and the settings that reach the encoder.
#include <dlfcn.h>

#include <atomic>

#include "framework/service/jpeg_encoder_library.h"
#include "platform/host/log_sink.h"
#include "tests/framework/service/service_fixture.h"
#include "tests/support/fault_injection.h"
#include "tests/support/scratch_device.h"
#include "tests/support/standin_calls.h"
#include "tests/support/time_limit.h"

namespace vxcam::test {
namespace {

// While set, glibc's registration of exit handlers fails, as it does where it lacks the memory for
// one more.
std::atomic<bool> g_exit_handlers_refused = false;

}  // namespace
}  // namespace vxcam::test

// In the program's place, before glibc's, for the libraries that it loads.
extern "C" [[gnu::visibility("default")]] int __cxa_atexit(void (*handler)(void*), void* argument,
                                                           void* library) {
  using Register = int (*)(void (*)(void*), void*, void*);
  static const auto next = reinterpret_cast<Register>(dlsym(RTLD_NEXT, "__cxa_atexit"));
  return vxcam::test::g_exit_handlers_refused ? -1 : next(handler, argument, library);
}

namespace vxcam::test {
namespace {

using JpegTest = ServiceTest;

void End(ModuleHandle<jpeg_param_t>& jpeg) {
  EndWithin(jpeg, "the encoder's thread and the streams that it owes");
}

// Asks `jpeg` to encode `image` from the lent `buffer`, then ends the module, which waits for the
// encoder: the number of streams called back.
int StreamsOf(ModuleHandle<jpeg_param_t>& jpeg, camera_image_t& image, void* buffer) {
  int arrived = 0;
  const auto count = [](void* stream, uint32_t size, void* sum) {
    if (stream && size > 0) ++*static_cast<int*>(sum);
  };
  jpeg.Send(
      kJpegEncodeImage,
      {.encode = {.callback = count, .user_data = &arrived, .image = &image, .buffer = buffer}});
  End(jpeg);
  return arrived;
}

// `image` painted `level` in a buffer that `jpeg` lends: the buffer, or null where it lends none.
void* PaintedInALoan(ModuleHandle<jpeg_param_t>& jpeg, camera_image_t& image, uint8_t level) {
  void* buffer = nullptr;
  jpeg.Send(kJpegGetBuffer, {.get_buffer = {image.total_size, &buffer}});
  if (!buffer) return nullptr;
  PlaceFrame(image, buffer);
  Paint(image, level);
  return buffer;
}

TEST_F(JpegTest, GetsDefaultsForWhatAJobLeavesOpen) {
  TestJob job = Job(kServiceJobCopy);
  job.settings = {.thumbnail_width = 64, .rotation = 45};
  ServiceHost::Run(job);
  job.settings = {.thumbnail_width = 64, .thumbnail_height = 48, .rotation = 180, .quality = 70};
  ServiceHost::Run(job);
  job.settings.quality = 1000;  // the encoder's to deal with
  ServiceHost::Run(job);
  const std::pair<const char*, int> lines[] = {
      {"quality = 98", 1},           {"rotation = 0", 1},         {"thumbnail_width = 320", 1},
      {"thumbnail_height = 240", 1}, {"quality = 70", 1},         {"quality = 1000", 1},
      {"rotation = 180", 2},         {"thumbnail_width = 64", 2}, {"thumbnail_height = 48", 2}};
  for (const auto& [line, count] : lines) {
    EXPECT_EQ(log.Count(std::string("dump_jpeg_module_param : ") + line), count) << line;
  }
}

// A buffer that the module has taken back may be freed, with the frame that was put into it. Each
// request that send_event takes is called back once, with no stream for those refused.
TEST_F(JpegTest, EncodesOnlyFromABufferThatItHasLent) {
  for (const uint32_t event : {kJpegEncodeImage, kJpegEncodeImageOrNone}) {
    SCOPED_TRACE(event);
    log.Clear();
    ModuleHandle<jpeg_param_t> jpeg("jpeg");
    camera_image_t image = *PackedLayout(frame.image());
    void* empty = &image;
    jpeg.Send(kJpegGetBuffer, {.get_buffer = {0, &empty}});
    EXPECT_EQ(empty, &image);
    void* buffers[2] = {};
    camera_image_t placed[2] = {image, image};
    for (int i : {0, 1}) {
      jpeg.Send(kJpegGetBuffer, {.get_buffer = {image.total_size, &buffers[i]}});
      PlaceFrame(placed[i], buffers[i]);
      Paint(placed[i], 1);
    }
    std::pair<int, int> calls;  // with a stream, and without
    const auto count = [](void* stream, uint32_t size, void* sums) {
      auto& [streams, none] = *static_cast<std::pair<int, int>*>(sums);
      ++(stream && size > 0 ? streams : none);
    };
    const auto encode = [&](camera_image_t* to_encode, void* buffer) {
      return jpeg.Send(
          event,
          {.encode = {
               .callback = count, .user_data = &calls, .image = to_encode, .buffer = buffer}});
    };
    encode(&placed[0], buffers[0]);
    encode(&placed[0], buffers[0]);
    jpeg.Send(kJpegReleaseBuffer, {.release_buffer = {buffers[1]}});
    encode(&placed[1], buffers[1]);
    // No buffer at all: the frame is the caller's own, which the encoder would take back as its
    // own.
    camera_image_t own = frame.image();
    // Refused as it is sent, so no callback comes for it.
    EXPECT_FALSE(encode(&own, nullptr));
    End(jpeg);
    EXPECT_EQ(calls, std::pair(1, 2));
    EXPECT_EQ(log.Count("encode_image: jpeg buffer is null"), 3);
    EXPECT_EQ(log.Count("get_buffer: invalid size 0"), 1);
  }
}

TEST_F(JpegTest, TakesBackOnlyWhatItHasLentAndEndsAfterItsStreams) {
  ModuleHandle<jpeg_param_t> jpeg("jpeg");
  camera_image_t image = *PackedLayout(frame.image());
  void* buffers[2] = {};
  for (void*& buffer : buffers) {
    jpeg.Send(kJpegGetBuffer, {.get_buffer = {image.total_size, &buffer}});
  }
  PlaceFrame(image, buffers[0]);
  Paint(image, 1);
  int streams = 0;
  const auto count = [](void*, uint32_t size, void* sum) { *static_cast<int*>(sum) += size > 0; };
  jpeg.Send(kJpegEncodeImage,
            {.encode = {
                 .callback = count, .user_data = &streams, .image = &image, .buffer = buffers[0]}});
  jpeg.Send(kJpegReleaseBuffer, {.release_buffer = {buffers[0]}});
  EXPECT_EQ(log.Count("release_buffer: jpeg buffer is null"), 1);
  EXPECT_EQ(log.Count("buffer list is empty"), 0);
  jpeg.Send(kJpegReleaseBuffer, {.release_buffer = {buffers[1]}});
  EXPECT_EQ(log.Count("buffer list is empty"), 1);
  jpeg.Send(kJpegEncodeImage);
  End(jpeg);
  EXPECT_EQ(streams, 1);
}

// However many the service has in flight: each buffer is as aligned as malloc's, and each
// encode gives its stream.
TEST_F(JpegTest, LendsAsManyBuffersAsMemoryAllows) {
  constexpr int kLent = 300;
  ModuleHandle<jpeg_param_t> jpeg("jpeg");
  const camera_image_t layout = *PackedLayout(frame.image());
  std::vector<camera_image_t> placed(kLent, layout);
  for (camera_image_t& image : placed) {
    void* buffer = nullptr;
    jpeg.Send(kJpegGetBuffer, {.get_buffer = {layout.total_size, &buffer}});
    ASSERT_NE(buffer, nullptr) << &image - placed.data();
    EXPECT_EQ(uintptr_t(buffer) % alignof(std::max_align_t), 0u);
    PlaceFrame(image, buffer);
    Paint(image, kLevel);
  }
  // Where a size_t has 32 bits, the encoder's own note of the loan leaves no room for the largest
  // sizes, nor for those that it would wrap to a few bytes.
  for (uint32_t size = UINT32_MAX; sizeof(size_t) == 4 && size > UINT32_MAX - 256; --size) {
    void* largest = nullptr;
    jpeg.Send(kJpegGetBuffer, {.get_buffer = {size, &largest}});
    ASSERT_EQ(largest, nullptr) << size;
  }
  int streams = 0;
  const auto count = [](void*, uint32_t size, void* sum) { *static_cast<int*>(sum) += size > 0; };
  for (camera_image_t& image : placed) {
    jpeg.Send(kJpegEncodeImage, {.encode = {.callback = count,
                                            .user_data = &streams,
                                            .image = &image,
                                            .buffer = image.planes[0].base}});
  }
  End(jpeg);
  EXPECT_EQ(streams, kLent);
}

// One buffer held while others are lent and encoded one at a time, as a slow job holds its own
// while quick ones pass: each loan that ends leaves the others, and those lent after it, to the
// encoder alone to free once it has encoded from them.
TEST_F(JpegTest, EncodesEachBufferLentWhileAnotherStaysLent) {
  constexpr int kPassing = 4;
  ModuleHandle<jpeg_param_t> jpeg("jpeg");
  std::vector<camera_image_t> placed(kPassing + 1, *PackedLayout(frame.image()));
  Tally streams;
  const auto count = [](void*, uint32_t, void* tally) { Tally::AddTo(tally); };
  const auto lend = [&](camera_image_t& image) {
    void* buffer = nullptr;
    jpeg.Send(kJpegGetBuffer, {.get_buffer = {image.total_size, &buffer}});
    ASSERT_NE(buffer, nullptr);
    PlaceFrame(image, buffer);
    Paint(image, kLevel);
  };
  const auto encode = [&](camera_image_t& image) {
    jpeg.Send(kJpegEncodeImage, {.encode = {.callback = count,
                                            .user_data = &streams,
                                            .image = &image,
                                            .buffer = image.planes[0].base}});
  };
  lend(placed[0]);
  for (int i = 1; i <= kPassing; ++i) {
    lend(placed[i]);
    encode(placed[i]);
    // The buffer's loan has ended, and the encoder has freed it, before the next is lent.
    ASSERT_TRUE(streams.Await(i));
    EXPECT_EQ(LentEncoderBuffers(), 1);
  }
  encode(placed[0]);
  ASSERT_TRUE(streams.Await(kPassing + 1));
  EXPECT_EQ(LentEncoderBuffers(), 0);
}

// Each job's buffer leaves the list of loans as it is handed to encode: a loan that outlived its
// stream would hold the picture's buffer until the library closed, where no leak check sees it.
TEST_F(JpegTest, HoldsNoLoanOnceTheStreamsHaveCome) {
  constexpr int kJobs = 3;
  ServiceHost host;
  for (int i = 0; i < kJobs; ++i) ASSERT_TRUE(host.Submit(Job(kServiceJobCopy)));
  ASSERT_TRUE(host.delivered.Await(kJobs));
  EXPECT_EQ(LentEncoderBuffers(), 0);
}

// Where the jpeg module cannot take a job's request for want of memory, the job ends as a refused
// request would: its output buffer goes back to the encoder while the job still holds its output's
// bytes, so that a host that finds the job ended finds no loan left. The listener reads the bytes
// as the buffer goes back; the frame's, which the job thread may or may not have given up by then,
// are a round million apart from the output's.
TEST_F(JpegTest, GivesBackTheOutputOfARequestThatTheModuleCannotTakeBeforeTheJobEnds) {
  struct Listener final : LogSink {
    void Write(LogPriority priority, const char* tag, const char* text) override {
      const std::string_view line = text;
      if (line.find("jpeg_encode: the jpeg module did not take the request") != line.npos) {
        refused = true;
      } else if (refused && line.find("release_buffer: E") != line.npos) {
        held_then = service_proc_get_total_buf_size(proc);
      }
      forward->Write(priority, tag, text);
    }
    LogSink* forward = nullptr;
    service_proc_t* proc = nullptr;
    std::atomic<bool> refused = false;
    std::atomic<uint32_t> held_then = 0;
  };
  constexpr uint32_t kFrameBytes = 1'000'000;
  bool seen = false;
  // Which allocation is the request's depends on how the threads meet, so a sweep that passes
  // every allocation of the job without meeting it is made again.
  for (int sweep = 0; !seen; ++sweep) {
    ASSERT_LT(sweep, 20);
    for (int nth = 0; !seen; ++nth) {
      ASSERT_LT(nth, 100);
      SCOPED_TRACE(nth);
      Listener listener;
      bool struck = false;
      listener.forward = SetLogSink(&listener);
      {
        ServiceHost host;
        const ServiceHost::Proc proc = host.Flush();
        listener.proc = proc.get();
        ASSERT_TRUE(host.Open(kServiceJobCopy));
        TestJob job = Job(kServiceJobCopy);
        job.settings.bytes_per_frame = kFrameBytes;
        host.Fill(job);
        host.AddExif();
        host.Flush();
        {
          const ScopedFault fault(Fault::kAllocation, nth);
          host.client.Send(kServiceStartJob);
          host.End();
          struck = fault.struck();
        }
        seen = listener.refused;
        if (seen) {
          EXPECT_EQ(listener.held_then % kFrameBytes, PackedLayout(frame.image())->total_size);
          EXPECT_EQ(host.delivered.count(), 0);
        }
      }
      SetLogSink(listener.forward);
      if (!struck) break;
    }
  }
  EXPECT_EQ(LentEncoderBuffers(), -1);
}

// A process short of memory may not start the encoder's thread; the caller's then encodes.
TEST_F(JpegTest, EncodesWhereItsOwnThreadCannotStart) {
  const TimeLimit limit("an encode whose thread cannot start");
  ModuleHandle<jpeg_param_t> jpeg("jpeg");
  camera_image_t image = *PackedLayout(frame.image());
  void* const buffer = PaintedInALoan(jpeg, image, kLevel);
  ASSERT_NE(buffer, nullptr);
  StandinCalls calls;
  calls.Fail("start thread");
  EXPECT_EQ(StreamsOf(jpeg, image, buffer), 1);
  EXPECT_EQ(calls.Take(), Calls{"start thread"});
}

// The encoder is handed the luma's base alone and reads the chroma behind the luma rows.
TEST_F(JpegTest, EncodesOnlyAFrameWhoseChromaLiesBehindItsLuma) {
  const Picture picture(32, 16, kLevel);
  const TestFrame apart = TestFrame::ChromaApart(picture, 16, 4), offset(picture, 16, 4, 8);
  camera_image_t wide = frame.image();
  wide.planes[0].width = wide.planes[1].width = wide.planes[0].stride + 2;
  // Both within the block: the rows that the encoder would take for luma run into the chroma.
  camera_image_t tall = frame.image();
  tall.planes[0].scanlines = tall.planes[0].height - 2;
  tall.planes[1].base = tall.planes[0].base;
  tall.planes[1].offset = tall.planes[0].stride * tall.planes[0].scanlines;
  tall.planes[1].scanlines = tall.planes[0].scanlines;
  camera_image_t short_chroma = frame.image();
  short_chroma.planes[1].scanlines = short_chroma.planes[0].height / 2 - 1;
  const struct {
    const char* name;
    camera_image_t image;
    int streams;
  } cases[] = {
      {"one block", frame.image(), 1},
      {"chroma in a buffer of its own", apart.image(), 0},
      {"planes after an offset", offset.image(), 0},
      {"rows wider than the stride", wide, 0},
      {"luma taller than its scanlines", tall, 0},
      {"chroma rows fewer than half the luma's height", short_chroma, 0},
  };
  for (auto [name, image, streams] : cases) {
    SCOPED_TRACE(name);
    log.Clear();
    ModuleHandle<jpeg_param_t> jpeg("jpeg");
    void* buffer = nullptr;
    jpeg.Send(kJpegGetBuffer, {.get_buffer = {image.total_size, &buffer}});
    EXPECT_EQ(StreamsOf(jpeg, image, buffer), streams);
    EXPECT_EQ(log.Count("encode_jpeg: the frame is not one block of luma and chroma"), 1 - streams);
  }
}

// The module knows how large a block it has lent: a frame put into one must end within it, whatever
// its own total_size claims. The encoder reads the luma's scanlines and half its height of chroma.
TEST_F(JpegTest, EncodesAFrameInALentBufferOnlyWhereTheBufferHoldsIt) {
  const camera_image_t layout = *PackedLayout(frame.image());
  const camera_plane_t& luma = layout.planes[0];
  const uint32_t reads = luma.stride * (luma.scanlines + luma.height / 2);
  const struct {
    const char* name;
    uint32_t lent;
    uint32_t shift;
    int streams;
  } cases[] = {
      {"in a block of its size", layout.total_size, 0, 1},
      {"in a block of what the encoder reads", reads, 0, 1},
      {"in a block a byte short of that", reads - 1, 0, 0},
      {"in a block of half its size", layout.total_size / 2, 0, 0},
      {"a row further in than the block has room for", reads, luma.stride, 0},
  };
  for (const auto& [name, lent, shift, streams] : cases) {
    SCOPED_TRACE(name);
    log.Clear();
    ModuleHandle<jpeg_param_t> jpeg("jpeg");
    void* buffer = nullptr;
    jpeg.Send(kJpegGetBuffer, {.get_buffer = {lent, &buffer}});
    ASSERT_NE(buffer, nullptr);
    camera_image_t placed = layout;
    PlaceFrame(placed, static_cast<uint8_t*>(buffer) + shift);
    std::memset(buffer, 1, lent);
    EXPECT_EQ(StreamsOf(jpeg, placed, buffer), streams);
    EXPECT_EQ(log.Count("encode_image: the frame runs past the buffer that holds it"), 1 - streams);
  }
}

// A sender that asks to hear of every end hears once of each request refused, with no stream, and
// only once the buffer is back with the encoder, whichever check refuses it.
TEST_F(JpegTest, CallsBackOnceWithNoStreamForEachRequestThatItRefuses) {
  const camera_image_t layout = *PackedLayout(frame.image());
  const TestFrame apart = TestFrame::ChromaApart(frame.picture(), 16, 4);
  enum Frame { kInTheLoan, kApart, kNone };
  const struct {
    const char* name;
    uint32_t lent;
    Frame frame;
    const char* line;
  } cases[] = {
      {"a frame past its buffer", layout.total_size / 2, kInTheLoan,
       "encode_image: the frame runs past the buffer that holds it"},
      {"a frame not in one block", layout.total_size, kApart,
       "encode_jpeg: the frame is not one block of luma and chroma"},
      {"no frame", layout.total_size, kNone, "encode_jpeg: jpegPrivData="},
  };
  for (const auto& [name, lent, which, line] : cases) {
    SCOPED_TRACE(name);
    log.Clear();
    struct Ending {
      int calls = 0;
      bool stream = true;
      int lent_then = -1;
    } ending;
    const auto end = [](void* stream, uint32_t size, void* record) {
      auto& seen = *static_cast<Ending*>(record);
      ++seen.calls;
      seen.stream = stream || size > 0;
      seen.lent_then = LentEncoderBuffers();
    };
    ModuleHandle<jpeg_param_t> jpeg("jpeg");
    void* buffer = nullptr;
    jpeg.Send(kJpegGetBuffer, {.get_buffer = {lent, &buffer}});
    ASSERT_NE(buffer, nullptr);
    camera_image_t placed = layout, elsewhere = apart.image();
    PlaceFrame(placed, buffer);
    camera_image_t* const image[] = {&placed, &elsewhere, nullptr};
    jpeg.Send(
        kJpegEncodeImageOrNone,
        {.encode = {
             .callback = end, .user_data = &ending, .image = image[which], .buffer = buffer}});
    End(jpeg);
    EXPECT_EQ(ending.calls, 1);
    EXPECT_FALSE(ending.stream);
    EXPECT_EQ(ending.lent_then, 0);
    EXPECT_EQ(log.Count(line), 1);
  }
}

// A stream of no bytes is no picture: the encode has failed, and calls back no more than a refused
// request does. The encoder gives none for a picture under 2 pixels a side.
TEST_F(JpegTest, CallsBackNoStreamOfNoBytes) {
  for (const auto& [width, height, streams] : {std::tuple(1, 1, 0), {4, 1, 0}, {2, 2, 1}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    log.Clear();
    ModuleHandle<jpeg_param_t> jpeg("jpeg");
    camera_image_t image = *PackedLayout(TestFrame(Picture(width, height)).image());
    void* buffer = nullptr;
    jpeg.Send(kJpegGetBuffer, {.get_buffer = {image.total_size, &buffer}});
    ASSERT_NE(buffer, nullptr);
    PlaceFrame(image, buffer);
    Paint(image, kLevel);
    EXPECT_EQ(StreamsOf(jpeg, image, buffer), streams);
    EXPECT_EQ(log.Count("encode_jpeg: the encoder gave no stream"), 1 - streams);
  }
}

// Whichever allocation fails as a request is encoded, one that the module has taken gives its
// stream, or none with a line that says why.
TEST_F(JpegTest, SaysWhyATakenRequestGaveNoStreamWhereMemoryRanShort) {
  const char* const causes[] = {"encode_jpeg: malloc failed",
                                "encode_jpeg: the encoder gave no stream",
                                "encode_image: the encoder's thread did not take the request"};
  int lost = 0;
  for (int nth = 0;; ++nth) {
    SCOPED_TRACE(nth);
    log.Clear();
    ModuleHandle<jpeg_param_t> jpeg("jpeg");
    camera_image_t image = *PackedLayout(frame.image());
    void* const buffer = PaintedInALoan(jpeg, image, kLevel);
    ASSERT_NE(buffer, nullptr);
    std::pair<int, int> calls;  // with a stream, and without
    bool taken = false;
    {
      const ScopedFault fault(Fault::kAllocation, nth);
      taken = jpeg.Send(kJpegEncodeImage,
                        {.encode = {.callback =
                                        [](void* stream, uint32_t size, void* sums) {
                                          auto& [with, without] =
                                              *static_cast<std::pair<int, int>*>(sums);
                                          ++(stream && size > 0 ? with : without);
                                        },
                                    .user_data = &calls,
                                    .image = &image,
                                    .buffer = buffer}});
      jpeg.reset();
      if (!fault.struck()) break;
    }
    if (!taken) continue;
    // Heard of once, whatever became of it.
    EXPECT_EQ(calls.first + calls.second, 1);
    if (calls.second == 0) continue;
    ++lost;
    EXPECT_EQ(std::ranges::count_if(causes, [&](const char* cause) { return log.Count(cause); }),
              1);
  }
  EXPECT_GT(lost, 0);
}

// Ended from a callback on its worker, the module gives back the requests that wait there for the
// encoder, each with no stream, rather than encoding them as its threads end.
TEST_F(JpegTest, RefusesWhatWaitsOnItsWorkerWhenEndedFromACallback) {
  const TimeLimit time_limit("a jpeg module ended from its worker's callback");
  struct Host {
    camera_module_t* jpeg = init_vx_camera_module("jpeg");
    Tally queued, ended;
    std::atomic<int> streams = 0, none = 0;
  } host;
  ASSERT_TRUE(host.jpeg);
  // The first is refused on the worker, whose callback ends the module once the others wait there.
  const auto heard = [](void* stream, uint32_t size, void* cookie) {
    Host& self = *static_cast<Host*>(cookie);
    ++(stream && size > 0 ? self.streams : self.none);
    if (self.none == 1 && self.streams == 0 && self.ended.count() == 0) {
      EXPECT_TRUE(self.queued.Await());
      self.jpeg->deinit_module(self.jpeg);
      self.ended.Add();
    }
  };
  const auto send = [&](uint32_t event, jpeg_param_t param) {
    return host.jpeg->send_event(host.jpeg, event, &param) == 0;
  };
  camera_image_t wide = frame.image();
  wide.planes[0].width = wide.planes[1].width = wide.planes[0].stride + 2;
  camera_image_t placed[2] = {*PackedLayout(frame.image()), *PackedLayout(frame.image())};
  void* buffers[3] = {};
  ASSERT_TRUE(send(kJpegGetBuffer, {.get_buffer = {wide.total_size, &buffers[0]}}));
  for (int i : {0, 1}) {
    ASSERT_TRUE(send(kJpegGetBuffer, {.get_buffer = {placed[i].total_size, &buffers[i + 1]}}));
    PlaceFrame(placed[i], buffers[i + 1]);
  }
  camera_image_t* images[3] = {&wide, &placed[0], &placed[1]};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(send(
        kJpegEncodeImage,
        {.encode = {
             .callback = heard, .user_data = &host, .image = images[i], .buffer = buffers[i]}}));
  }
  // Behind the encodes on the module's thread, which has handed them to the worker when it returns.
  send(kJpegReleaseBuffer, {.release_buffer = {nullptr}});
  host.queued.Add();
  ASSERT_TRUE(host.ended.Await());
  ASSERT_EQ(camera_module_await_ended(), 0);
  EXPECT_EQ(host.streams, 0);
  EXPECT_EQ(host.none, 3);
}

TEST_F(JpegTest, CopesWithAMissingLibraryOrOneWithoutItsFunctions) {
  constexpr char kEncoder[] = "/system/vendor/lib/libmmjpeg_interface.so";
  const ScratchDevice device;
  device.Remove(kEncoder);
  EXPECT_FALSE(ServiceHost(ServiceHost::kBystander).Ask(kServiceCreate));
  EXPECT_EQ(log.Count(std::string("load_api: failed to open lib ") + kEncoder), 1);

  Dl_info some_library;
  ASSERT_TRUE(dladdr(dlsym(RTLD_NEXT, "cbrt"), &some_library));
  std::filesystem::create_symlink(some_library.dli_fname, device.Path(kEncoder));
  EXPECT_FALSE(ServiceHost::Run(Job(kServiceJobCopy)));
  EXPECT_EQ(log.Count("load_api: can't load sym"), 3);
  EXPECT_EQ(log.Count("failed to allocate output buf"), 1);
}

// Tells `ended` as the thread that first calls Watch ends.
struct ThreadEnd {
  std::atomic<bool>* ended = nullptr;
  ~ThreadEnd() {
    if (ended) *ended = true;
  }
};
thread_local ThreadEnd t_thread_end;

// The encoder's thread ends as its library is closed, though no exit handler could be registered
// as it loaded: left behind, it would wait in code that is no longer mapped, and a library loaded
// again at that address would find its state.
TEST_F(JpegTest, EndsTheEncodersThreadAsItsLibraryCloses) {
  constexpr char kEncoder[] = "/system/vendor/lib/libmmjpeg_interface.so";
  const ScratchDevice device;  // a copy of its own, loaded afresh
  g_exit_handlers_refused = true;
  void* const library = dlopen(device.Path(kEncoder).c_str(), RTLD_NOW | RTLD_LOCAL);
  g_exit_handlers_refused = false;
  ASSERT_TRUE(library);
  const auto lend = reinterpret_cast<decltype(&get_jpeg_buffer)>(dlsym(library, "get_jpeg_buffer"));
  const auto encode = reinterpret_cast<decltype(&encode_to_jpeg)>(dlsym(library, "encode_to_jpeg"));
  ASSERT_TRUE(lend && encode);

  constexpr uint32_t kSide = 16;
  void *buffer = nullptr, *handle = nullptr;
  lend(kSide * kSide * 3 / 2, &buffer, &handle);
  ASSERT_TRUE(buffer);
  std::fill_n(static_cast<uint8_t*>(buffer), kSide * kSide * 3 / 2, 128);
  struct Watch {
    pthread_t test = pthread_self();
    std::atomic<bool> ended = false;
    Tally streams;
  } watch;
  // Called back on the encoder's own thread, which it watches.
  const auto arrived = [](void*, uint32_t, void* cookie) {
    auto* watched = static_cast<Watch*>(cookie);
    if (!pthread_equal(pthread_self(), watched->test)) t_thread_end.ended = &watched->ended;
    watched->streams.Add();
  };
  encode(static_cast<uint8_t*>(buffer), kSide, kSide, kSide, kSide, arrived, &watch, 0, 90, nullptr,
         nullptr, 0, nullptr, nullptr, 0, 0, handle);
  ASSERT_TRUE(watch.streams.Await());
  ASSERT_FALSE(watch.ended);
  dlclose(library);
  EXPECT_TRUE(watch.ended);
}

}  // namespace
}  // namespace vxcam::test
