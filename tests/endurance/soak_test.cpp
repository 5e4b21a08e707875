#include <malloc.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <thread>

#include "tests/support/log_recorder.h"
#include "tests/support/memory_cap.h"
#include "tests/support/scenes.h"
#include "tests/support/service_host.h"

namespace vxcam {
namespace {

// The program's own memory, some twice what its tests take beside other work: they peak at 652 MiB
// of address space in a plain build, and their allocations at 30 to 46 MiB under AddressSanitizer,
// as the three cameras' jobs meet, and at 311 MiB under the emulator, where the large job runs.
// What AddressSanitizer keeps resident varies far more, from 309 to 477 MiB: up to 256 MiB of what
// was freed waits in its quarantine, and each size class keeps what it once held.
[[maybe_unused]] const bool kMemoryCapped = test::CapMemory({.address_bytes = 1280 * test::kMiB,
                                                             .sanitized_bytes = 96 * test::kMiB,
                                                             .emulated_bytes = 640 * test::kMiB});

using test::ServiceHost;

constexpr int kRounds = 20;
constexpr int kJobsPerClient = 34;

struct Footprint {
  static Footprint Now() {
    const auto entries = [](const char* folder) {
      return std::distance(std::filesystem::directory_iterator(folder), {});
    };
    return {mallinfo2().uordblks, entries("/proc/self/task"), entries("/proc/self/fd")};
  }

  size_t heap_bytes;
  ptrdiff_t threads;
  ptrdiff_t descriptors;
};

// One camera's share of a round: jobs of every kind, some cancelled, some left incomplete.
class Camera {
 public:
  // Once `ended` is set, the service is gone and no job will be admitted again.
  Camera(ServiceHost& host, uint32_t seed, const std::atomic<bool>& ended)
      : host_(host), random_(seed), ended_(ended) {}

  void Shoot(int jobs) {
    for (int opened = 0; opened < jobs && !ended_;) {
      const test::TestJob job = AnyJob();
      // A refused job's frames are offered all the same, and must come back.
      const bool admitted = host_.Open(job.type);
      host_.Fill(job);
      offered += job.frames.size();
      lent += job.by_reference ? job.frames.size() : 0;
      if (!admitted) {
        host_.released.Await(lent);
        continue;
      }
      ++opened;
      const int fate = random_.Between(0, 9);
      if (fate != 0) host_.AddExif();
      host_.client.Send(fate == 1 ? kServiceCancelJob : kServiceStartJob);
      starts += fate != 1;
    }
  }

  int offered = 0;
  int lent = 0;
  int starts = 0;

 private:
  test::TestJob AnyJob() {
    constexpr uint32_t kTypes[] = {
        kServiceJobDenoise, kServiceJobHdr,  kServiceJobSuperPhoto, kServiceJobSuperPhotoShortQueue,
        kServiceJobCopy,    kServiceJobCopy, kServiceJobNone,       kServiceJobBlurless};
    test::TestJob job = {kTypes[random_.Between(0, 7)], {}, random_.Between(0, 1) == 1};
    for (int count = random_.Between(1, 3); count > 0; --count) {
      Picture& picture = pictures_.emplace_back(128, 64);
      CopyPlane(test::TexturedPlane(128, 64, count), test::LumaOf(picture));
      job.frames.push_back(picture.frame());
    }
    if (random_.Between(0, 3) == 0) job.settings.watermark.text[0] = 'A';
    return job;
  }

  ServiceHost& host_;
  test::Random random_;
  const std::atomic<bool>& ended_;
  std::deque<Picture> pictures_;
};

// Every other round the service is torn down while the guests are still shooting.
void RunRound(int round) {
  const test::LogRecorder log;
  ServiceHost hosts[] = {ServiceHost(), ServiceHost(ServiceHost::kBystander),
                         ServiceHost(ServiceHost::kBystander)};
  std::atomic<bool> ended = false;
  Camera cameras[] = {{hosts[0], 3u * round, ended},
                      {hosts[1], 3u * round + 1, ended},
                      {hosts[2], 3u * round + 2, ended}};
  for (int i : {1, 2}) ASSERT_TRUE(hosts[i].Ask(kServiceConnect));
  std::thread first([&] { cameras[1].Shoot(kJobsPerClient); });
  std::thread second([&] { cameras[2].Shoot(kJobsPerClient); });
  cameras[0].Shoot(kJobsPerClient);
  if (round % 2) {
    hosts[0].End();
    ended = true;
  }
  first.join();
  second.join();
  for (int i : {2, 1, 0}) hosts[i].End();

  int starts = 0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(hosts[i].frames_done.count(), cameras[i].offered);
    EXPECT_EQ(hosts[i].released.count(), cameras[i].lent);
    starts += cameras[i].starts;
  }
  EXPECT_EQ(int(hosts[0].streams.size()) + log.Count("failed to start job"), starts);
  EXPECT_GT(hosts[0].streams.size(), kJobsPerClient / 2u);
  for (const auto& stream : hosts[0].streams) EXPECT_TRUE(DecodeJpeg(stream));
}

TEST(Soak, TwoThousandJobsEachEndOnceAndLeaveNothingBehind) {
  RunRound(0);
  const Footprint warm = Footprint::Now();
  for (int round = 1; round < kRounds; ++round) RunRound(round);
  const Footprint end = Footprint::Now();
  // The allocator keeps a record for each of its arenas, and a joined thread can linger in /proc.
  EXPECT_LE(end.heap_bytes, warm.heap_bytes + 256 * 1024);
  EXPECT_LE(end.threads, warm.threads + 4);
  EXPECT_EQ(end.descriptors, warm.descriptors);
}

}  // namespace
}  // namespace vxcam
