#include "examples/vxcam/service_job.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "examples/vxcam/shortfall.h"

namespace vxcam::example {
namespace {

// The threads that connecting to the service starts, as service_module.h counts them: the
// client's own, and the process's.
constexpr int kConnectionThreads = 1 + kServiceProcThreads;
// The threads that the device's encoder calls back on, as its stand-in does: one of its own, from
// the first picture that it encodes.
constexpr int kEncoderThreads = 1;

// The threads that a job of `type` with `frames` runs on at least: the service's, the encoder's,
// and a SuperPhoto step's module and the threads that its engine works on beside it. The client's
// copy threads are not among them: where they cannot start, its own thread copies the frames. The
// engine may start more for a part of its work, a lack of which goes unseen.
int JobThreads(uint32_t type, size_t frames) {
  int threads = kConnectionThreads + kEncoderThreads;
  if (type == kServiceJobSuperPhoto || type == kServiceJobSuperPhotoShortQueue) {
    threads +=
        frames < kServiceSuperPhotoFewFrames ? kServiceSuperPhotoFewCores : kServiceSuperPhotoCores;
  }
  return threads;
}

// The threads that the process runs, read with no allocation; 0 where they cannot be counted.
int RunningThreads() {
  const int file = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (file < 0) return 0;
  char text[8192];
  const ssize_t length = read(file, text, sizeof text - 1);
  close(file);
  if (length <= 0) return 0;
  text[length] = '\0';
  const char* const line = std::strstr(text, "\nThreads:");
  return line ? std::atoi(line + std::strlen("\nThreads:")) : 0;
}

// What the service takes beside the frames that it is lent, as measured: a copy job of an
// 8000 x 6000 frame took about four times the frame's bytes (a burst's, of its result's).
constexpr size_t kJobFrameCopies = 4;
// What admitting a job takes beside the service's threads: the job's record, and reading the
// battery's charge.
constexpr size_t kAdmissionBytes = size_t{1} << 20;

// Every event travels in this one record, cleared for each: asynchronous events are copied at the
// size of the whole union, some 44 KB, which a stack short of memory may not have room for as often
// as there are events. vxcam runs one job at a time, on its main thread.
service_param_t g_record;

service_param_t& Record() {
  std::memset(&g_record, 0, sizeof(g_record));
  return g_record;
}

void Send(camera_module_t* service, uint32_t event) {
  service->send_event(service, event, &g_record);
}

// The stream that the encoder lends, as copied on its thread: with no memory for the copy, the job
// gives no stream, and `lost` says why.
struct KeptStream {
  Stream bytes;
  bool lost = false;
};

void KeepStream(void* jpeg, uint32_t size, void* cookie) {
  auto& kept = *static_cast<KeptStream*>(cookie);
  std::optional<Stream> copy = Stream::CopyOf({static_cast<const uint8_t*>(jpeg), size});
  kept.bytes = copy ? std::move(*copy) : Stream();
  kept.lost = !copy;
}

bool Connect(camera_module_t* service, KeptStream* stream) {
  int rc = -1;
  Record().result = {&rc};
  Send(service, kServiceCreate);
  if (rc != 0) return false;
  Record().result = {&rc};
  Send(service, kServiceConnect);
  Record().set_callback = {KeepStream, stream};
  Send(service, kServiceSetCallback);
  return rc == 0;
}

// How the service met the request for a job. It refuses one without saying why: for vxcam, which
// runs one job alone, the battery is low or cannot be read, which a second request meets as well,
// or there was no memory for the job's record, which it may not.
enum class Admission { kAdmitted, kRefused, kRefusedOnce };

Admission CreateJob(camera_module_t* service, uint32_t type) {
  for (int asked = 0; asked < 2; ++asked) {
    int rc = -1;
    Record().create_job = {type, &rc};
    Send(service, kServiceCreateJob);
    if (rc != 0) continue;
    if (asked == 0) return Admission::kAdmitted;
    // Asked for only to learn why the first was refused.
    Record();
    Send(service, kServiceCancelJob);
    return Admission::kRefusedOnce;
  }
  return Admission::kRefused;
}

Admission StartJob(camera_module_t* service, uint32_t type, std::span<Picture> frames,
                   JobSettings settings) {
  if (const Admission admission = CreateJob(service, type); admission != Admission::kAdmitted)
    return admission;
  service_job_init_t& job = Record().init_job;
  job.frame_count = frames.size();
  job.bytes_per_frame = frames.front().bytes.size();
  job.area.superphoto.upscale = settings.upscale;
  Send(service, kServiceInitJob);
  for (Picture& picture : frames) {
    // By reference. The pictures outlive the service, so there is nothing to release.
    const camera_image_t frame = picture.frame();
    Record().add_image = {.frame = frame, .user_buffer = frame.buffer};
    Send(service, kServiceAddImage);
  }
  // A camera would describe the shot here. The service insists on a block, and frees it.
  Record().add_exif = {static_cast<uint8_t*>(std::calloc(1, 1))};
  Send(service, kServiceAddExif);
  Record();
  Send(service, kServiceStartJob);
  return Admission::kAdmitted;
}

// How far a job went through one service, started and ended for it alone.
enum class Reached {
  kNoService,  // the service could not be made
  kNoConnection,
  kRefused,      // the job, asked for twice
  kRefusedOnce,  // the job, asked for once more and then admitted
  kNoStream,
  kStream,
};

// Runs the job through a service of its own, or with `connect_only` connects to it and no more.
// `stream` receives the stream that the job gives, where it gives one.
Reached Attempt(uint32_t type, std::span<Picture> frames, JobSettings settings, bool connect_only,
                KeptStream* stream) {
  camera_module_t* service = init_vx_camera_module("service");
  if (!service) return Reached::kNoService;
  const bool connected = Connect(service, stream);
  Admission admission = Admission::kRefused;
  if (connected && !connect_only) admission = StartJob(service, type, frames, settings);
  // Ending the service waits for the job. One that has failed has then given no stream.
  Record();
  Send(service, kServiceDestroy);
  service->deinit_module(service);
  if (!connected) return Reached::kNoConnection;
  if (connect_only) return Reached::kStream;
  if (admission == Admission::kRefused) return Reached::kRefused;
  if (admission == Admission::kRefusedOnce) return Reached::kRefusedOnce;
  return stream->bytes.empty() ? Reached::kNoStream : Reached::kStream;
}

}  // namespace

// The service does not say why it failed. Where no lack of memory or threads is found once it has
// gone, the work is done once more, only to learn the cause: one that succeeds then failed for a
// lack of memory that has passed, as where one allocation alone found none. One that fails again
// failed for what is missing, as the encoder, or for what the job is.
Stream RunJob(uint32_t type, std::span<Picture> frames, JobSettings settings) {
  // Threads of the library's that outlive the job, as the encoder's does from its first picture,
  // count against the limit already, and the job would run on them again.
  const int threads_before = RunningThreads();
  KeptStream stream;
  switch (Attempt(type, frames, settings, false, &stream)) {
    case Reached::kNoService:
      // It can be made but for want of memory for it or its thread.
      Fail(FindShortfall(1, 0) == Shortfall::kThreads
               ? std::string("cannot make the service: ") + kThreadLimitReached
               : "there is not enough memory to make the service");
    case Reached::kNoConnection:
      switch (FindShortfall(kConnectionThreads, 0)) {
        case Shortfall::kMemory:
          Fail("there is not enough memory to start the service");
        case Shortfall::kThreads:
          Fail(std::string("cannot start the service: ") + kThreadLimitReached);
        case Shortfall::kNone:
          break;
      }
      if (KeptStream again; Attempt(type, frames, settings, true, &again) == Reached::kStream)
        Fail("there is not enough memory to start the service");
      Fail("the service cannot start; is the JPEG encoder in place?");
    case Reached::kRefusedOnce:
      Fail("there is not enough memory for the job");
    case Reached::kRefused:
      if (FindShortfall(kConnectionThreads, kAdmissionBytes) == Shortfall::kMemory)
        Fail("there is not enough memory for the job");
      Fail("the service refused the job: the battery is low, or its charge cannot be read");
    case Reached::kNoStream:
      break;
    case Reached::kStream:
      return std::move(stream.bytes);
  }
  const int outliving = threads_before > 0 ? std::max(RunningThreads() - threads_before, 0) : 0;
  // A merge that enlarges works at the size of its result.
  const size_t copies =
      kJobFrameCopies * frames.front().bytes.size() * settings.upscale * settings.upscale;
  const Shortfall shortfall =
      stream.lost ? Shortfall::kMemory
                  : FindShortfall(std::max(JobThreads(type, frames.size()) - outliving, 0), copies);
  if (shortfall == Shortfall::kMemory) Fail("there is not enough memory for the job");
  if (shortfall == Shortfall::kThreads) Fail(std::string("the job failed: ") + kThreadLimitReached);
  if (KeptStream again; Attempt(type, frames, settings, false, &again) == Reached::kStream)
    Fail("there is not enough memory for the job");
  Fail("the job failed");
}

}  // namespace vxcam::example
