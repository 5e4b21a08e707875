// Admitting, filling and discarding jobs.
#include <barrier>
#include <thread>

#include "tests/framework/service/service_fixture.h"
#include "tests/support/fault_injection.h"
#include "tests/support/misfit_frames.h"
#include "tests/support/scratch_device.h"
#include "tests/support/time_limit.h"

namespace vxcam::test {
namespace {

using ClientTest = ServiceTest;

bool Admits(ServiceHost& host, uint32_t type = kServiceJobCopy) {
  const bool admitted = host.Open(type);
  host.client.Send(kServiceCancelJob);
  return admitted;
}

TEST_F(ClientTest, NeedsABatteryAboveTwoPercentAndNoOpenJob) {
  const ScratchDevice device;
  ServiceHost host;
  for (const auto& [capacity, admitted] : {std::pair("2\n", false), {"", false}, {"3\n", true}}) {
    device.Write(device.kBattery, capacity);
    EXPECT_EQ(Admits(host), admitted) << capacity;
  }
  EXPECT_TRUE(host.Open(kServiceJobCopy));
  EXPECT_FALSE(Admits(host));
  EXPECT_EQ(log.Count("create_job: previous job unfinished"), 1);
  device.Remove(device.kBattery);
  EXPECT_FALSE(Admits(host));
  EXPECT_EQ(log.Count("check_battery_capacity: open battery failed."), 1);
  std::filesystem::create_directory(device.Path(device.kBattery));
  EXPECT_FALSE(Admits(host));
  EXPECT_EQ(log.Count("check_battery_capacity: read battery failed"), 1);
}

// The process would drop the job of a client that it does not list, and tell the host nothing.
TEST_F(ClientTest, OpensAJobOnlyForAClientThatTheProcessServes) {
  enum Who { kCreator, kClient };
  const struct {
    const char* state;
    std::vector<std::pair<Who, uint32_t>> steps;
  } cases[] = {
      {"never connected", {{kCreator, kServiceCreate}, {kCreator, kServiceConnect}}},
      {"failed to connect",
       {{kClient, kServiceConnect}, {kCreator, kServiceCreate}, {kCreator, kServiceConnect}}},
      {"disconnected",
       {{kCreator, kServiceCreate}, {kClient, kServiceConnect}, {kClient, kServiceDisconnect}}},
      {"destroyed what it did not create",
       {{kCreator, kServiceCreate}, {kClient, kServiceConnect}, {kClient, kServiceDestroy}}},
      {"created without connecting", {{kClient, kServiceCreate}}},
  };
  for (const auto& [state, steps] : cases) {
    SCOPED_TRACE(state);
    log.Clear();
    ServiceHost creator(ServiceHost::kBystander), client(ServiceHost::kBystander);
    for (const auto& [who, event] : steps) {
      ServiceHost& host = who == kCreator ? creator : client;
      if (event == kServiceCreate || event == kServiceConnect) {
        host.Ask(event);
      } else {
        host.client.Send(event);
      }
    }
    EXPECT_FALSE(client.Open(kServiceJobCopy));
    EXPECT_EQ(log.Count("create_job: not connected to the service proc"), 1);
    ASSERT_TRUE(client.Ask(kServiceConnect));
    EXPECT_TRUE(Admits(client));
  }
}

// A client that creates a process of its own before it has heard that the one that it joined has
// ended is not listed by the new one. A listener connected ahead of it holds the teardown there.
TEST_F(ClientTest, OpensNoJobOnAProcessThatItCreatedBeforeHearingThatItsOwnEnded) {
  ServiceHost creator, client(ServiceHost::kBystander);
  struct Hold {
    Tally reached, released;
  } hold;
  const auto wait = [](void* held) {
    static_cast<Hold*>(held)->reached.Add();
    static_cast<Hold*>(held)->released.Await();
  };
  service_proc_param_t listen = {.connect = {&hold, wait, &hold}};
  service_proc_send_event(creator.Flush().get(), kServiceProcConnect, &listen);
  ASSERT_TRUE(client.Ask(kServiceConnect));
  creator.client.Send(kServiceDestroy);
  ASSERT_TRUE(hold.reached.Await());
  EXPECT_TRUE(client.Ask(kServiceCreate));
  hold.released.Add();
  creator.Flush();
  EXPECT_FALSE(client.Open(kServiceJobCopy));
  EXPECT_EQ(log.Count("create_job: not connected to the service proc"), 1);
  ASSERT_TRUE(client.Ask(kServiceConnect));
  EXPECT_TRUE(Admits(client));
}

// Where the process cannot list a client for want of memory, its connect fails: the process would
// drop every job that the client then started, and tell the host nothing.
TEST_F(ClientTest, AConnectThatTheProcessCannotListFails) {
  int refused = 0;
  for (int nth = 0;; ++nth) {
    SCOPED_TRACE(nth);
    ServiceHost creator, client(ServiceHost::kBystander);
    const ServiceHost::Proc proc = creator.Flush();
    bool connected = false;
    {
      const ScopedFault fault(Fault::kAllocation, nth);
      connected = client.Ask(kServiceConnect);
      // A synchronous request that the process refuses, needing no memory: it has run the connect.
      int rc = -1;
      service_proc_param_t barrier = {.start_job = {nullptr, nullptr, &rc}};
      service_proc_send_event(proc.get(), kServiceProcStartJob, &barrier);
      if (!fault.struck()) break;
    }
    if (!connected) {
      ++refused;
      ASSERT_TRUE(client.Ask(kServiceConnect));
    }
    ASSERT_TRUE(client.Submit(Job(kServiceJobCopy)));
    client.End();
    creator.End();
    EXPECT_EQ(creator.streams.size(), 1u);
  }
  EXPECT_GT(refused, 0);
}

TEST_F(ClientTest, OpensOnlyTheKnownJobTypes) {
  ServiceHost host;
  for (const uint32_t type : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 0xFFFFFFFFu}) {
    EXPECT_EQ(Admits(host, type), type <= kServiceJobVdHdr) << type;
  }
  EXPECT_EQ(log.Count("create_job: unknown job type"), 2);
}

// The first job holds the job thread, or its stream the host's slow callback. Every job counts from
// its admission until its stream has been taken: those behind the first wait to run, or, once
// their frames are back, for their streams, so that a slow host is refused new jobs rather than the
// service holding every picture offered. No more than 15 are unfinished, the first among them, and
// so no more than 15 ever wait.
TEST_F(ClientTest, LimitsTheJobsThatWaitToRunOrForTheirStreams) {
  Tally slow_host;
  for (const bool for_streams : {true, false}) {
    SCOPED_TRACE(for_streams ? "for their streams" : "to run");
    ServiceHost host;
    if (for_streams) {
      host.gate = &slow_host;
      ASSERT_TRUE(host.Submit(Job(kServiceJobCopy)));
    } else {
      BlockJobs(host);
    }
    int started = 1;
    for (int behind = 0; behind <= 15; ++behind) {
      EXPECT_EQ(Admits(host, kServiceJobSuperPhotoShortQueue), behind < 9) << behind;
      const bool admitted = host.Submit(Job(kServiceJobCopy));
      EXPECT_EQ(admitted, behind < 14) << behind;
      started += admitted;
      if (for_streams) {
        ASSERT_TRUE(host.released.Await(started));
      }
      const ServiceHost::Proc proc = host.Flush();
      EXPECT_EQ(service_proc_get_pending_job_cnt(proc.get()), uint32_t(started - !for_streams));
    }
    (for_streams ? slow_host : gate).Add();
    host.End();
    EXPECT_EQ(host.delivered.count(), started);
    EXPECT_EQ(started, 15);
  }
}

// Clients that offer jobs at the same moment, round after round until none is admitted, to a
// service that gives nothing back meanwhile: each job counts from its admission, so however they
// interleave, the service ends at its limit on jobs, or past its limit on bytes by no more than one
// job, as one client would, and every job admitted gives its stream. For the jobs, the host takes
// no stream; for the bytes, whose frames (lent: declared, not taken) are held until their jobs
// run, the job thread is kept in a job.
TEST_F(ClientTest, HoldsNoMoreThanItsLimitsWhereClientsOfferJobsAtOnce) {
  constexpr int kClients = 8;
  constexpr uint32_t kLimit = 1'250'000'000;
  const uint32_t output_bytes = PackedLayout(frame.image())->total_size;
  const struct {
    const char* limit;
    uint32_t bytes_per_frame;
  } cases[] = {{"jobs", frame.image().total_size}, {"bytes", 100'000'000}};
  for (const auto& [limit, bytes_per_frame] : cases) {
    SCOPED_TRACE(limit);
    const TimeLimit time_limit("clients that offer jobs at once");
    const bool for_jobs = limit == std::string_view("jobs");
    Tally slow_host;
    ServiceHost creator;
    if (for_jobs) {
      creator.gate = &slow_host;
    } else {
      BlockJobs(creator);
    }
    std::vector<std::unique_ptr<ServiceHost>> clients;
    for (int i = 0; i < kClients; ++i) {
      clients.push_back(std::make_unique<ServiceHost>(ServiceHost::kBystander));
      ASSERT_TRUE(clients.back()->Ask(kServiceConnect));
    }
    std::atomic<int> admitted = 0, in_round = 0;
    bool full = false;
    std::barrier round(kClients, [&]() noexcept { full = in_round.exchange(0) == 0; });
    {
      std::vector<std::jthread> offers;
      for (const auto& client : clients) {
        offers.emplace_back([&, host = client.get()] {
          TestJob job = Job(kServiceJobCopy);
          job.settings.bytes_per_frame = bytes_per_frame;
          int mine = 0;
          while (!full) {
            if (host->Submit(job)) {
              ++mine;
              ++in_round;
            }
            host->Flush();
            round.arrive_and_wait();
          }
          admitted += mine;
          // A job has left the job thread by the time its frame is back.
          if (for_jobs) {
            EXPECT_TRUE(host->released.Await(mine));
          }
        });
      }
    }
    const ServiceHost::Proc proc = creator.Flush();
    const uint32_t held = service_proc_get_total_buf_size(proc.get());
    const uint32_t waiting = service_proc_get_pending_job_cnt(proc.get());
    if (for_jobs) {
      EXPECT_EQ(waiting, 15u);
      EXPECT_EQ(admitted, 15);
    } else {
      EXPECT_GT(held, kLimit);
      EXPECT_LE(held, kLimit + bytes_per_frame + output_bytes);
      EXPECT_LT(waiting, 15u);
    }
    (for_jobs ? slow_host : gate).Add();
    creator.End();  // before the clients, whose lent frames the jobs give back
    clients.clear();
    EXPECT_EQ(creator.delivered.count(), admitted + (for_jobs ? 0 : 1));
    EXPECT_EQ(service_proc_get_total_buf_size(proc.get()), 0u);
  }
}

// A job that has yet to say its bytes counts a quarter of the limit, so a client that stalls
// between create_job and init_job, wherever it stalls, keeps no other client out.
TEST_F(ClientTest, AClientThatHasYetToFillItsJobKeepsNoOtherClientOut) {
  const TimeLimit time_limit("a client admitted beside one that stalls");
  struct Stalled {
    std::unique_ptr<ServiceHost>& creator;
    HeldCallback held;
    ServiceHost host{ServiceHost::kBystander};
  };
  const struct {
    const char* stall;
    std::function<void(Stalled&)> stall_it;
  } cases[] = {
      {"pausing", [](Stalled&) {}},
      {"as the creator, in a done callback with its cancel_job queued behind",
       [this](Stalled& stalled) {
         ServiceHost& creator = *stalled.creator;
         ASSERT_TRUE(creator.Open(kServiceJobCopy));
         const auto done = [](camera_image_t*, void* held) { HeldCallback::Return(held); };
         creator.client.Send(kServiceAddImage, {.add_image = {frame.image(), done, &stalled.held}});
         creator.client.Send(kServiceCancelJob);
         ASSERT_TRUE(stalled.held.reached.Await());
       }},
      {"disconnected",
       [](Stalled& stalled) {
         stalled.host.client.Send(kServiceDisconnect);
         stalled.host.Flush();
       }},
      {"its process destroyed and another made",
       [](Stalled& stalled) {
         stalled.creator->End();
         stalled.creator = std::make_unique<ServiceHost>();
       }},
  };
  for (const auto& [stall, stall_it] : cases) {
    SCOPED_TRACE(stall);
    auto creator = std::make_unique<ServiceHost>();
    Stalled stalled{.creator = creator};
    ServiceHost other(ServiceHost::kBystander);
    ASSERT_TRUE(stalled.host.Ask(kServiceConnect) && stalled.host.Open(kServiceJobCopy));
    stall_it(stalled);
    ASSERT_TRUE(other.Ask(kServiceConnect));
    EXPECT_TRUE(other.Submit(Job(kServiceJobCopy)));
    stalled.held.gate.Add();
    other.End();
    stalled.host.End();
    creator->End();
    EXPECT_EQ(creator->delivered.count(), 1);
  }
}

// A job admitted before its init_job counts a quarter of the limit, so one that then says more may
// grow only where the others hold no more than the limit: as admission weighs, and so no more than
// the limit and the last job taken. Otherwise its init_job is void.
TEST_F(ClientTest, VoidsAnInitJobThatGrowsPastTheLimitThatOtherJobsPassAlready) {
  // Each counted twice, with its output, and both more than a quarter of the limit.
  constexpr uint32_t kLarge = 700'000'000, kSmall = 200'000'000;
  for (const bool large_first : {true, false}) {
    SCOPED_TRACE(large_first ? "the large job first" : "the small job first");
    log.Clear();
    ServiceHost creator, large(ServiceHost::kBystander), small(ServiceHost::kBystander);
    ASSERT_TRUE(large.Ask(kServiceConnect) && small.Ask(kServiceConnect));
    ASSERT_TRUE(large.Open(kServiceJobCopy) && small.Open(kServiceJobCopy));
    const auto fill = [this](ServiceHost& host, uint32_t bytes_per_frame) {
      TestJob job = Job(kServiceJobCopy);
      job.settings.bytes_per_frame = bytes_per_frame;
      host.Fill(job);
      host.Flush();
    };
    ServiceHost& first = large_first ? large : small;
    ServiceHost& second = large_first ? small : large;
    fill(first, large_first ? kLarge : kSmall);
    fill(second, large_first ? kSmall : kLarge);
    for (ServiceHost* host : {&large, &small}) {
      host->AddExif();
      host->client.Send(kServiceStartJob);
    }
    large.End();
    small.End();
    creator.End();
    EXPECT_EQ(log.Count("init_job: the jobs admitted hold more than the limit"),
              large_first ? 1 : 0);
    EXPECT_EQ(large.released.count(), 1);
    EXPECT_EQ(small.released.count(), 1);
    EXPECT_EQ(creator.delivered.count(), large_first ? 1 : 2);
  }
}

// A job that leaves before it has said its bytes, however it leaves, gives up the quarter that it
// counted: kept, four such would keep every later job out for good. The count that a host reads
// is the one that admission weighs, those quarters included.
TEST_F(ClientTest, AJobThatLeavesBeforeSayingItsBytesGivesUpItsQuarter) {
  const uint32_t quarter = service_proc_get_max_buf_size() / 4;
  const auto void_init = [](ServiceHost& host) {
    host.client.Send(kServiceInitJob, {.init_job = {.frame_count = kServiceMaxFrames + 1}});
  };
  const struct {
    const char* leaves;
    std::function<void(ServiceHost&)> leave;
  } cases[] = {
      {"cancelled", [](ServiceHost& host) { host.client.Send(kServiceCancelJob); }},
      {"cancelled after a void init_job",
       [&](ServiceHost& host) {
         void_init(host);
         host.client.Send(kServiceCancelJob);
       }},
      {"started after a void init_job",
       [&](ServiceHost& host) {
         void_init(host);
         host.AddExif();
         host.client.Send(kServiceStartJob);
       }},
      {"with its client ended", [](ServiceHost& host) { host.End(); }},
  };
  ServiceHost creator;
  for (const auto& [leaves, leave] : cases) {
    SCOPED_TRACE(leaves);
    for (int round = 0; round < 6; ++round) {
      ServiceHost host(ServiceHost::kBystander);
      ASSERT_TRUE(host.Ask(kServiceConnect) && host.Open(kServiceJobCopy)) << round;
      EXPECT_EQ(service_proc_get_total_buf_size(creator.Flush().get()), quarter);
      leave(host);
      host.Flush();
    }
    EXPECT_EQ(service_proc_get_total_buf_size(creator.Flush().get()), 0u);
  }
  EXPECT_TRUE(Admits(creator));
}

// A job that says more than the quarter that it counted grows where the other jobs, without its
// own quarter, hold no more than the limit.
TEST_F(ClientTest, WeighsAnInitJobAgainstTheOtherJobsWithoutItsOwnQuarter) {
  const uint32_t limit = service_proc_get_max_buf_size(), quarter = limit / 4;
  ServiceHost creator;
  std::vector<std::unique_ptr<ServiceHost>> hosts;
  for (int i = 0; i < 4; ++i) {
    ServiceHost& host = *hosts.emplace_back(new ServiceHost(ServiceHost::kBystander));
    ASSERT_TRUE(host.Ask(kServiceConnect));
  }
  // A copy job counts its frame twice, with the output's.
  const auto fill = [this](ServiceHost& host, uint32_t bytes_per_frame) {
    TestJob job = Job(kServiceJobCopy);
    job.settings.bytes_per_frame = bytes_per_frame;
    host.Fill(job);
    host.Flush();
  };
  ASSERT_TRUE(hosts[0]->Open(kServiceJobCopy));
  fill(*hosts[0], quarter);  // half the limit
  for (int i = 1; i < 4; ++i) ASSERT_TRUE(hosts[i]->Open(kServiceJobCopy)) << i;
  // The others hold half the limit and two quarters: the limit, and no more.
  fill(*hosts[2], quarter / 2 + 1);
  EXPECT_EQ(log.Count("the jobs admitted hold more than the limit"), 0);
  EXPECT_EQ(service_proc_get_total_buf_size(creator.Flush().get()), 2 * quarter + 3 * quarter + 2);
  for (auto& host : hosts) host->client.Send(kServiceCancelJob);
}

// Ended from the callback of a frame, on its own thread, the client gives back unread the frames
// that wait behind it: none is copied for a job that will never run.
TEST_F(ClientTest, GivesBackUnreadTheFramesThatWaitWhenEndedFromACallback) {
  const TimeLimit time_limit("a client ended from a frame's callback");
  constexpr int kWaiting = 3;
  ServiceHost creator;
  struct Host {
    camera_module_t* client = init_vx_camera_module("service");
    Tally queued, ended, done;
  } host;
  ASSERT_TRUE(host.client);
  const auto send = [&](uint32_t event, service_param_t param) {
    EXPECT_EQ(host.client->send_event(host.client, event, &param), 0) << event;
  };
  int rc = -1;
  send(kServiceConnect, {.result = {&rc}});
  ASSERT_EQ(rc, 0);
  send(kServiceCreateJob, {.create_job = {kServiceJobCopy, &rc}});
  ASSERT_EQ(rc, 0);
  send(kServiceInitJob,
       {.init_job = {.frame_count = 1 + kWaiting, .bytes_per_frame = frame.image().total_size}});
  const auto end = [](camera_image_t*, void* cookie) {
    Host& self = *static_cast<Host*>(cookie);
    EXPECT_TRUE(self.queued.Await());
    self.client->deinit_module(self.client);
    self.ended.Add();
  };
  const auto done = [](camera_image_t*, void* cookie) { static_cast<Host*>(cookie)->done.Add(); };
  send(kServiceAddImage, {.add_image = {frame.image(), end, &host, &host, [](void*) {}}});
  for (int i = 0; i < kWaiting; ++i)
    send(kServiceAddImage, {.add_image = {frame.image(), done, &host}});
  host.queued.Add();
  ASSERT_TRUE(host.ended.Await());
  ASSERT_EQ(camera_module_await_ended(), 0);
  EXPECT_EQ(host.done.count(), kWaiting);
  EXPECT_EQ(log.Count("add_image: the client was ended from a callback: frame given back"),
            kWaiting);
  EXPECT_EQ(log.Count("add_image_done"), 0);
}

// A client whose end has begun is no way into its process: a new client joined to it through an
// ending creator would be joined to a process on its way out.
TEST_F(ClientTest, FindsNoProcessThroughAClientBeingEnded) {
  const TimeLimit time_limit("a connect while the only creator is being ended");
  struct Ends {
    camera_module_t* holder = init_vx_camera_module("service");
    camera_module_t* creator = init_vx_camera_module("service");
    Tally ended, gate;
  } ends;
  ASSERT_TRUE(ends.holder && ends.creator);
  int rc = -1;
  service_param_t param = {.result = {&rc}};
  ASSERT_EQ(ends.creator->send_event(ends.creator, kServiceCreate, &param), 0);
  ASSERT_EQ(rc, 0);
  // Both ends are queued from the holder's callback, which keeps the teardown in the first until
  // the gate opens: the creator is being ended, and not yet dismantled.
  // A frame sent to a client without a job comes back at once, on the client's thread.
  const auto end_both = [](camera_image_t*, void* cookie) {
    Ends& self = *static_cast<Ends*>(cookie);
    self.holder->deinit_module(self.holder);
    self.creator->deinit_module(self.creator);
    self.ended.Add();
    EXPECT_TRUE(self.gate.Await());
  };
  service_param_t frame_back = {.add_image = {frame.image(), end_both, &ends}};
  ASSERT_EQ(ends.holder->send_event(ends.holder, kServiceAddImage, &frame_back), 0);
  ASSERT_TRUE(ends.ended.Await());
  ModuleHandle<service_param_t> late(init_vx_camera_module("service"));
  rc = -1;
  late.Send(kServiceConnect, {.result = {&rc}});
  EXPECT_EQ(rc, -1);
  ends.gate.Add();
  late.reset();
  EXPECT_EQ(camera_module_await_ended(), 0);
}

// set_callback is taken on the sender's thread, while the client's own thread links and unlinks
// it: the link is read under the lock under which it changes.
TEST_F(ClientTest, SetsACallbackOnTheSendersThreadWhileTheClientRelinks) {
  const TimeLimit time_limit("set_callback while the client connects and disconnects");
  ServiceHost creator, host(ServiceHost::kBystander);
  std::atomic<bool> over = false;
  Tally setting;
  std::thread setter([&] {
    setting.Add();
    while (!over) host.client.Send(kServiceSetCallback, {.set_callback = {nullptr, nullptr}});
  });
  ASSERT_TRUE(setting.Await());
  for (int round = 0; round < 100; ++round) {
    EXPECT_TRUE(host.Ask(kServiceConnect));
    host.client.Send(kServiceDisconnect);
    host.Flush();
  }
  over = true;
  setter.join();
}

// What an open job counts from its init_job: its frames, and for its output as much as a copied
// frame 0 would take, times a SuperPhoto job's upscale in each direction. A later init_job's count
// replaces it, unless that init_job is void; a void first one counts nothing.
TEST_F(ClientTest, CountsForAnOpenJobWhatItsLastInitJobSays) {
  constexpr uint32_t kBytes = 1'000'000;
  struct InitJob {
    uint32_t frames;
    uint32_t upscale = 1;
    uint32_t bytes_per_frame = kBytes;
  };
  const struct {
    const char* init_jobs;
    uint32_t type;
    std::vector<InitJob> init_jobs_sent;
    uint64_t counted;
  } cases[] = {
      {"a copy", kServiceJobCopy, {{2, 3}}, 3 * kBytes},
      {"a SuperPhoto", kServiceJobSuperPhoto, {{2}}, 3 * kBytes},
      {"upscaled 3 times", kServiceJobSuperPhoto, {{2, 3}}, (2 + 9) * kBytes},
      {"upscaled past 4", kServiceJobSuperPhotoShortQueue, {{1, 7}}, (1 + 16) * kBytes},
      {"twice", kServiceJobSuperPhoto, {{4}, {1, 3}}, (1 + 9) * kBytes},
      {"once more with too many frames", kServiceJobCopy, {{4}, {11}}, 5 * kBytes},
      {"with too many frames", kServiceJobCopy, {{11}}, 0},
      {"with frames that alone pass the limit", kServiceJobCopy, {{2, 1, 700'000'000}}, 0},
  };
  ServiceHost host;
  for (const auto& [init_jobs, type, init_jobs_sent, counted] : cases) {
    SCOPED_TRACE(init_jobs);
    ASSERT_EQ(service_proc_get_total_buf_size(host.Flush().get()), 0u);
    ASSERT_TRUE(host.Open(type));
    for (const auto& [frames, upscale, bytes_per_frame] : init_jobs_sent) {
      service_param_t param = {
          .init_job = {.frame_count = frames, .bytes_per_frame = bytes_per_frame}};
      param.init_job.area.superphoto.upscale = upscale;
      host.client.Send(kServiceInitJob, param);
    }
    EXPECT_EQ(service_proc_get_total_buf_size(host.Flush().get()), counted);
    host.client.Send(kServiceCancelJob);
  }
}

// A job opened before its client joined the process that it starts in takes a place there, where
// one is left, and gives up the one that it took in the process that admitted it.
TEST_F(ClientTest, AJobStartedInAProcessJoinedSinceItsAdmissionTakesAPlaceThere) {
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "full" : "with room");
    log.Clear();
    auto creator = std::make_unique<ServiceHost>();
    ServiceHost client(ServiceHost::kBystander);
    ASSERT_TRUE(client.Ask(kServiceConnect) && client.Open(kServiceJobCopy));
    const ServiceHost::Proc admitting = creator->Flush();
    creator->End();
    creator = std::make_unique<ServiceHost>();
    ASSERT_TRUE(client.Ask(kServiceConnect));
    int started = 0;
    if (full) {
      BlockJobs(*creator);
      for (started = 1; creator->Submit(Job(kServiceJobCopy));) ++started;
    }
    client.Fill(Job(kServiceJobCopy));
    client.AddExif();
    client.client.Send(kServiceStartJob);
    client.Flush();
    EXPECT_EQ(service_proc_get_pending_job_cnt(admitting.get()), 0u);
    EXPECT_EQ(log.Count("start_job: the service proc joined since has no place for the job"),
              full ? 1 : 0);
    if (full) gate.Add();
    client.End();
    creator->End();
    EXPECT_EQ(client.released.count(), 1);
    EXPECT_EQ(creator->delivered.count(), started + (full ? 0 : 1));
  }
}

// A job holds its frames' bytes and, from start_job on, those of its output: here the job that
// holds the job thread holds them all.
TEST_F(ClientTest, LimitsTheBytesThatJobsHoldByTheDevicesMemory) {
  const uint32_t output_bytes = PackedLayout(frame.image())->total_size;
  const struct {
    const char* memory_mib;
    uint32_t held;
    bool admitted;
  } cases[] = {
      {"4096", 850'000'000, true},   {"4096", 850'000'001, false},   {"-1", 850'000'001, true},
      {"4097", 1'250'000'000, true}, {"4097", 1'250'000'001, false},
  };
  for (const auto& [memory_mib, held, admitted] : cases) {
    SCOPED_TRACE(testing::Message() << memory_mib << " MiB, " << held);
    Tally at_work, done;
    modules["hdr"] = [&](uint32_t, void*) {
      at_work.Add();
      done.Await();
    };
    ServiceHost host;
    TestJob job = Job(kServiceJobHdr);
    job.settings.bytes_per_frame = held - output_bytes;
    ASSERT_TRUE(host.Submit(job) && at_work.Await());
    const ServiceHost::Proc proc = host.Flush();
    EXPECT_EQ(service_proc_get_total_buf_size(proc.get()), held);
    {
      const host::SettingOverride memory("device.memory.mib", memory_mib);
      EXPECT_EQ(Admits(host), admitted);
    }
    done.Add();
    host.End();
    EXPECT_EQ(service_proc_get_total_buf_size(proc.get()), 0u);
  }
  // And the process tells a host the limit that it weighs.
  for (const auto& [memory_mib, most] :
       {std::pair{"4096", 850'000'000u}, {"-1", 1'250'000'000u}, {"4097", 1'250'000'000u}}) {
    const host::SettingOverride memory("device.memory.mib", memory_mib);
    EXPECT_EQ(service_proc_get_max_buf_size(), most) << memory_mib;
  }
}

// Until the host's callback has taken its stream, or the encoder has given none.
TEST_F(ClientTest, HoldsTheBytesOfAnOutputUntilItsStreamHasBeenTaken) {
  const TestFrame tiny(Picture(1, 1, kLevel));  // which encodes to nothing
  Tally slow_host;
  ServiceHost host;
  host.gate = &slow_host;
  ASSERT_TRUE(host.Submit({kServiceJobCopy, {tiny.image()}, true}));
  ASSERT_TRUE(host.Submit(Job(kServiceJobCopy)));
  // The encoder takes its requests in turn, so the tiny one has ended.
  ASSERT_TRUE(host.arrived.Await() && host.released.Await(2));
  const ServiceHost::Proc proc = host.Flush();
  EXPECT_EQ(service_proc_get_total_buf_size(proc.get()), PackedLayout(frame.image())->total_size);
  EXPECT_EQ(service_proc_get_pending_job_cnt(proc.get()), 1u);
  slow_host.Add();
  host.End();
  EXPECT_EQ(service_proc_get_total_buf_size(proc.get()), 0u);
  EXPECT_EQ(host.delivered.count(), 1);
}

// Each copied frame would ask for bytes_per_frame, so a job whose frames could never be held is
// voided before any copy: without the limit, the copies of the refused rows would be gigabytes.
TEST_F(ClientTest, VoidsAJobWhoseFramesAlonePassTheLimitOnHeldBytes) {
  const struct {
    const char* memory_mib;
    uint32_t frames;
    uint32_t bytes_per_frame;
    bool by_reference;
    bool taken;
  } cases[] = {
      // The limit of a device of more than 4 GiB,
      {"6144", 1, 1'250'000'000, true, true},
      {"6144", 2, 625'000'000, true, true},
      {"6144", 2, 625'000'001, false, false},
      {"6144", 1, 4'278'190'080, false, false},
      // also where the product in 32 bits would be 4,
      {"6144", 4, 1'073'741'825, true, false},
      // and of one of 4 GiB or less.
      {"4096", 1, 850'000'000, true, true},
      {"4096", 1, 850'000'001, false, false},
      {"4097", 1, 850'000'001, true, true},
  };
  for (const auto& [memory_mib, frames, bytes_per_frame, by_reference, taken] : cases) {
    SCOPED_TRACE(testing::Message() << frames << " x " << bytes_per_frame << " at " << memory_mib);
    log.Clear();
    const host::SettingOverride memory("device.memory.mib", memory_mib);
    ServiceHost host;
    TestJob job = Job(kServiceJobCopy, frames, by_reference);
    job.settings.bytes_per_frame = bytes_per_frame;
    ASSERT_TRUE(host.Submit(job));
    host.End();
    EXPECT_EQ(log.Count("init_job: the frames pass the limit on held bytes"), taken ? 0 : 1);
    EXPECT_EQ(host.frames_done.count(), int(frames));
    EXPECT_EQ(host.released.count(), by_reference ? int(frames) : 0);
    EXPECT_EQ(host.delivered.count(), taken ? 1 : 0);
  }
}

// Where the process cannot take a started job for want of memory, the job is discarded with its
// place: were the place kept, after 15 such every job would be refused.
TEST_F(ClientTest, AJobThatTheProcessCannotTakeGivesUpItsPlace) {
  constexpr char kRefused[] = "start_job: malloc failed";
  // The job's first allocation in the process, counted from the start_job that the host sends.
  const auto start = [this](ServiceHost& host, int nth) {
    EXPECT_TRUE(host.Open(kServiceJobCopy));
    host.Fill(Job(kServiceJobCopy, 1, true));
    host.AddExif();
    host.Flush();
    const ScopedFault fault(Fault::kAllocation, nth);
    EXPECT_TRUE(host.client.Send(kServiceStartJob));
    host.Flush();
  };
  int nth = 1;
  for (; log.Count(kRefused) == 0; ++nth) {
    ASSERT_LT(nth, 8);
    ServiceHost probe;
    start(probe, nth);
  }
  --nth;
  ServiceHost host;
  for (int refused = 1; refused <= 16; ++refused) {
    start(host, nth);
    ASSERT_EQ(log.Count(kRefused), 1 + refused);
  }
  EXPECT_EQ(host.released.count(), 16);
  ASSERT_TRUE(host.Submit(Job(kServiceJobCopy)));
  host.End();
  EXPECT_EQ(host.delivered.count(), 1);
}

TEST_F(ClientTest, GivesEveryFrameBackOnceFromAJobThatNeverRuns) {
  using Ending = std::function<void(ServiceHost&)>;
  const auto send = [](std::vector<uint32_t> events) -> Ending {
    return [=](ServiceHost& host) {
      for (int i = 0; i < 2; ++i) host.AddExif();
      for (const uint32_t event : events) host.client.Send(event);
    };
  };
  const struct {
    uint32_t declared;
    Ending end;
    const char* line;
  } cases[] = {
      {4, send({kServiceCancelJob, kServiceStartJob}), "start_job: job is null (cenceled?)"},
      {4, send({}), "add_exif: exif data is not null"},
      {4, send({kServiceDisconnect, kServiceStartJob}), "start_job: service_proc is NULL"},
      {4, [](ServiceHost& host) { host.client.Send(kServiceStartJob); }, "start_job: exif is null"},
      {5, send({kServiceStartJob}), "start_job: add image failed"},
      {11, send({kServiceStartJob}), "init_job: num_src_img is invalid"},
  };
  for (const auto& [declared, end, line] : cases) {
    SCOPED_TRACE(line);
    log.Clear();
    ServiceHost host;
    TestJob job = Job(kServiceJobCopy, 3, false);
    job.settings.frame_count = declared;
    ASSERT_TRUE(host.Open(job.type));
    host.Fill(job);
    host.AddImage(frame.image(), true);
    host.Flush();
    EXPECT_EQ(host.released.count(), 0);
    end(host);
    host.End();
    EXPECT_GE(log.Count(line), 1);
    EXPECT_EQ(host.frames_done.count(), 4);
    EXPECT_EQ(host.released.count(), 1);
    EXPECT_EQ(host.delivered.count(), 0);
  }
}

TEST_F(ClientTest, GivesBackWhatArrivesWithoutAJob) {
  ServiceHost host;
  host.Fill(Job(kServiceJobCopy, 2));
  host.AddImage(frame.image(), false);
  host.AddExif();
  for (uint32_t event = kServiceCreate; event <= kServiceCancelJob; ++event)
    host.client.Send(event);
  host.End();
  EXPECT_EQ(host.frames_done.count(), 3);
  EXPECT_EQ(host.released.count(), 2);
}

TEST_F(ClientTest, RefusesAnEleventhFrameAndOneLargerThanDeclared) {
  ServiceHost host;
  TestJob job = Job(kServiceJobCopy, 11, false);
  job.settings.frame_count = 10;
  ASSERT_TRUE(host.Submit(job));
  job = Job(kServiceJobCopy, 1, false);
  job.settings.bytes_per_frame = frame.image().total_size - 1;
  ASSERT_TRUE(host.Submit(job));
  host.End();
  EXPECT_EQ(log.Count("add_image: add image failed"), 1);
  EXPECT_EQ(log.Count("add_image: no free buf"), 1);
  EXPECT_EQ(host.frames_done.count(), 11);
  EXPECT_EQ(host.delivered.count(), 1);
}

// Before any step, or the fall-back to frame 0, could read it. A refused frame takes no slot.
TEST_F(ClientTest, RefusesAFrameThatDoesNotFitItsBuffer) {
  for (const auto& [name, misfit] : MisfitsOf(frame.image())) {
    for (const uint32_t type : {kServiceJobCopy, kServiceJobHdr}) {
      for (const bool by_reference : {false, true}) {
        SCOPED_TRACE(testing::Message() << name << ", type " << type << ", lent " << by_reference);
        log.Clear();
        ServiceHost host;
        TestJob job = {type, {misfit, frame.image()}, by_reference};
        job.settings.bytes_per_frame = frame.image().total_size;
        ASSERT_TRUE(host.Submit(job));
        job.settings.frame_count = 1;
        ASSERT_TRUE(host.Submit(job));
        host.End();
        EXPECT_EQ(log.Count("add_image: frame refused: "), 2);
        EXPECT_EQ(log.Count("start_job: add image failed"), 1);
        EXPECT_EQ(host.frames_done.count(), 4);
        EXPECT_EQ(host.released.count(), by_reference ? 4 : 0);
        ASSERT_EQ(host.delivered.count(), 1);
        EXPECT_EQ(DecodeJpeg(host.streams[0]), frame.picture());
      }
    }
  }
}

// The client's thread waits in the first frame's callback until all else is sent, so that the
// copies end only once their job has left.
TEST_F(ClientTest, SaysWhatBecameOfAFrameCopiedAfterItsJobHasLeft) {
  for (const uint32_t ending : {kServiceStartJob, kServiceCancelJob}) {
    SCOPED_TRACE(ending);
    log.Clear();
    ServiceHost host;
    TestJob job = Job(kServiceJobCopy, 0);
    job.settings = {.frame_count = 3, .bytes_per_frame = frame.image().total_size};
    ASSERT_TRUE(host.Open(job.type));
    host.Fill(job);
    Tally sent;
    const auto wait = [](camera_image_t*, void* tally) { static_cast<Tally*>(tally)->Await(); };
    host.client.Send(kServiceAddImage,
                     {.add_image = {frame.image(), wait, &sent, &host.released, Tally::AddTo}});
    for (int i = 0; i < 2; ++i) host.AddImage(frame.image(), false);
    host.AddExif();
    host.client.Send(ending);
    sent.Add();
    host.End();
    const bool started = ending == kServiceStartJob;
    EXPECT_EQ(host.delivered.count(), started ? 1 : 0);
    EXPECT_EQ(host.frames_done.count(), 2);
    EXPECT_EQ(log.Count("add_image_done:failed to add image"), 0);
    EXPECT_EQ(log.Count(started ? "add_image_done: copied for a job since started"
                                : "add_image_done: copied for a job since discarded"),
              2);
  }
}

// The host's `done` runs on the client's own thread, also where memory runs short as the frame is
// attached, copied or reported, whichever allocation fails.
TEST_F(ClientTest, ReportsACopiedFrameOnTheClientsOwnThreadWhereverMemoryRunsShort) {
  struct Reports {
    pthread_t client_thread;
    Tally first, others;
    std::atomic<int> elsewhere = 0;
  };
  const auto first = [](camera_image_t*, void* cookie) {
    static_cast<Reports*>(cookie)->client_thread = pthread_self();
    static_cast<Reports*>(cookie)->first.Add();
  };
  const auto other = [](camera_image_t*, void* cookie) {
    auto& self = *static_cast<Reports*>(cookie);
    if (!pthread_equal(self.client_thread, pthread_self())) ++self.elsewhere;
    self.others.Add();
  };
  for (int nth = 0;; ++nth) {
    SCOPED_TRACE(nth);
    Reports reports;
    ServiceHost host;
    ASSERT_TRUE(host.Open(kServiceJobCopy));
    TestJob job = Job(kServiceJobCopy, 0);
    job.settings = {.frame_count = 2, .bytes_per_frame = frame.image().total_size};
    host.Fill(job);
    host.client.Send(kServiceAddImage, {.add_image = {frame.image(), first, &reports}});
    ASSERT_TRUE(reports.first.Await());
    bool struck = false;
    {
      const ScopedFault fault(Fault::kAllocation, nth);
      if (host.client.Send(kServiceAddImage, {.add_image = {frame.image(), other, &reports}})) {
        ASSERT_TRUE(reports.others.Await());
      }
      struck = fault.struck();
    }
    host.End();
    EXPECT_EQ(reports.elsewhere, 0);
    if (!struck) break;
  }
}

// Where a job is discarded, the host's release runs on the client's own thread, which could never
// serve the synchronous event that it sends to the client: it is refused at once, for its reason.
TEST_F(ClientTest, RefusesAtOnceASynchronousEventFromAReleaseOnTheClientsThread) {
  const struct {
    const char* ending;
    const char* line;
  } cases[] = {
      {"cancel_job", "a synchronous event from the thread's own handler"},
      {"deinit_module", "send_event: the instance is being ended"},
  };
  for (const auto& [ending, line] : cases) {
    SCOPED_TRACE(ending);
    const TimeLimit limit(std::string("a release that sends to its client in ") + ending);
    log.Clear();
    struct Release {
      camera_module_t* client;
      int rc = 0;
    } release;
    const auto send = [](void* record) {
      auto* self = static_cast<Release*>(record);
      self->rc = -1;
      service_result_t result = {&self->rc};
      self->client->send_event(self->client, kServiceConnect, &result);
    };
    ServiceHost host;
    release.client = host.client.get();
    ASSERT_TRUE(host.Open(kServiceJobCopy));
    host.Fill(Job(kServiceJobCopy, 0));
    host.client.Send(kServiceAddImage,
                     {.add_image = {frame.image(), nullptr, nullptr, &release, send}});
    if (std::string_view(ending) == "cancel_job") {
      host.client.Send(kServiceCancelJob);
      host.Flush();
      host.End();
    } else {
      host.client.Send(kServiceDestroy);
      host.client.reset();
    }
    EXPECT_EQ(release.rc, -1);
    EXPECT_EQ(log.Count(line), 1);
  }
}

// Clients whose `done`, each on its own client's thread, passes a stream on through the next client
// at the same moment: each would wait for the next for ever. The send that closes the loop is
// refused at once, and every other is served. (A create_job would do as well, but admission may
// refuse it while another client's job waits for its init_job.)
TEST_F(ClientTest, RefusesTheAskThatClosesALoopOfClientsWaitingForOneAnother) {
  for (const int count : {2, 3}) {
    SCOPED_TRACE(count);
    const TimeLimit limit("clients whose callbacks pass streams on through one another at once");
    log.Clear();
    struct Asker {
      camera_module_t* next;
      Tally* reached;
      int count;
      int sent = 1;
    };
    const auto ask_next = [](camera_image_t*, void* cookie) {
      auto& asker = *static_cast<Asker*>(cookie);
      asker.reached->Add();
      asker.reached->Await(asker.count);
      uint8_t stream[] = {0xff, 0xd8, 0xff, 0xd9};
      service_send_jpeg_t request = {stream, sizeof stream};
      asker.sent = asker.next->send_event(asker.next, kServiceSendJpeg, &request);
    };
    Tally reached;
    ServiceHost creator;
    std::vector<std::unique_ptr<ServiceHost>> others;
    std::vector<ServiceHost*> ring = {&creator};
    for (int i = 1; i < count; ++i) {
      ring.push_back(others.emplace_back(new ServiceHost(ServiceHost::kBystander)).get());
      ASSERT_TRUE(ring.back()->Ask(kServiceConnect));
    }
    std::vector<Asker> askers;
    for (int i = 0; i < count; ++i)
      askers.push_back({ring[(i + 1) % count]->client.get(), &reached, count});
    for (int i = 0; i < count; ++i) {
      ring[i]->client.Send(kServiceAddImage, {.add_image = {frame.image(), ask_next, &askers[i]}});
    }
    for (ServiceHost* host : ring) host->Flush();
    EXPECT_EQ(std::ranges::count_if(askers, [](const Asker& a) { return a.sent == -1; }), 1);
    for (const Asker& asker : askers) EXPECT_NE(asker.sent, 1);
    EXPECT_EQ(log.Count("a synchronous event whose wait would close a loop of waits"), 1);
  }
}

// A client sends itself a finished copy, and the order to drop its job as it ends. A host that
// asked for the process would hold it without a reference, past its creator's end.
TEST_F(ClientTest, AHostCannotSendTheEventsThatAClientKeepsForItself) {
  ServiceHost host;
  service_proc_t* proc = nullptr;
  service_proc_t** query = &proc;
  host.client.get()->send_event(host.client.get(), kServiceGetProc, &query);
  EXPECT_EQ(proc, nullptr);
  const TestJob job = Job(kServiceJobCopy);
  ASSERT_TRUE(host.Open(job.type));
  host.Fill(job);
  camera_image_t stranger = frame.image();
  Tally copies_done;
  const auto done = [](camera_image_t*, void* tally) { Tally::AddTo(tally); };
  service_param_t copy = {};
  const service_frame_copy_t record = {nullptr, &stranger, done, &copies_done};
  std::memcpy(&copy, &record, sizeof(record));
  host.client.Send(kServiceAddImageDone, copy);
  host.client.Send(kServiceAddImageDone + 1);
  host.AddExif();
  host.client.Send(kServiceStartJob);
  host.End();
  EXPECT_EQ(copies_done.count(), 0);
  EXPECT_EQ(host.delivered.count(), 1);
  for (const char* line :
       {"send_event: event 100 is the module's own", "send_event: event 102 is the module's own",
        "send_event: event 103 is the module's own"}) {
    EXPECT_EQ(log.Count(line), 1) << line;
  }
}

// Where an event's copy cannot be allocated, send_event says so and nothing of the event happens:
// the frame is not attached and nothing calls it back, the EXIF blocks are still the host's to
// free, and a job that did not start is still open, to be started again.
TEST_F(ClientTest, AnEventThatCannotBeCopiedIsRefusedAndChangesNothing) {
  const auto done = [](camera_image_t*, void* tally) { Tally::AddTo(tally); };
  const auto exif = [] { return reinterpret_cast<uint8_t*>(strdup("exif")); };
  // The event's command, then its copy: the sender's first allocations.
  for (const int nth : {0, 1}) {
    SCOPED_TRACE(nth);
    log.Clear();
    ServiceHost host;
    ASSERT_TRUE(host.Open(kServiceJobCopy));
    camera_image_t lent = frame.image();
    lent.buffer = &host.released;
    EXPECT_TRUE(host.client.Send(
        kServiceInitJob, {.init_job = {.frame_count = 1, .bytes_per_frame = lent.total_size}}));
    service_param_t image = {
        .add_image = {lent, done, &host.frames_done, &host.released, Tally::AddTo}};
    {
      const ScopedFault fault(Fault::kAllocation, nth, Callers::kThisThread);
      EXPECT_FALSE(host.client.Send(kServiceAddImage, image));
    }
    host.Flush();
    EXPECT_EQ(host.frames_done.count(), 0);
    EXPECT_TRUE(host.client.Send(kServiceAddImage, image));

    uint8_t* const blocks[] = {exif(), exif(), exif(), exif()};
    {
      const ScopedFault fault(Fault::kAllocation, nth, Callers::kThisThread);
      EXPECT_FALSE(host.client.Send(kServiceAddExif,
                                    {.add_exif = {blocks[0], blocks[1], 1, blocks[2], blocks[3]}}));
    }
    for (uint8_t* block : blocks) std::free(block);  // a double free, were they the service's
    host.AddExif();
    if (nth == 0) {  // start_job has no record to copy
      const ScopedFault fault(Fault::kAllocation, nth, Callers::kThisThread);
      EXPECT_FALSE(host.client.Send(kServiceStartJob));
    }
    EXPECT_TRUE(host.client.Send(kServiceStartJob));
    host.End();
    EXPECT_EQ(host.streams.size(), 1u);
    EXPECT_EQ(host.frames_done.count(), 1);
    EXPECT_EQ(host.released.count(), 1);
    EXPECT_EQ(log.Count(nth ? "param malloc failed" : "cmd malloc failed"), nth ? 2 : 3);
  }
}

// Where memory runs short now and then, each frame that add_image takes comes back through `done`
// once, and once more through `release` where it is lent; each that it refuses, never.
TEST_F(ClientTest, EveryFrameTakenComesBackWhereMemoryRunsShort) {
  struct Counts {
    std::atomic<int> done = 0, released = 0;
  } counts;
  const auto done = [](camera_image_t*, void* counted) { ++static_cast<Counts*>(counted)->done; };
  const auto release = [](void* counted) { ++static_cast<Counts*>(counted)->released; };
  const auto exif = [] { return reinterpret_cast<uint8_t*>(strdup("exif")); };
  const TimeLimit limit("the jobs");
  int taken = 0, lent = 0;
  {
    ServiceHost host;
    const ScopedFaultRate fault(Fault::kAllocation, 30'000, 7);
    for (int job = 0; job < 200; ++job) {
      if (!host.Open(kServiceJobCopy)) continue;
      const bool started = [&] {
        if (!host.client.Send(
                kServiceInitJob,
                {.init_job = {.frame_count = 2, .bytes_per_frame = frame.image().total_size}})) {
          return false;
        }
        for (const bool by_reference : {true, false}) {
          camera_image_t image = frame.image();
          if (by_reference) image.buffer = &counts;
          if (!host.client.Send(kServiceAddImage,
                                {.add_image = {image, done, &counts,
                                               by_reference ? &counts : nullptr, release}})) {
            return false;
          }
          ++taken;
          lent += by_reference;
        }
        uint8_t* const blocks[] = {exif(), exif(), exif(), exif()};
        if (!host.client.Send(kServiceAddExif,
                              {.add_exif = {blocks[0], blocks[1], 1, blocks[2], blocks[3]}})) {
          for (uint8_t* block : blocks) std::free(block);
          return false;
        }
        return host.client.Send(kServiceStartJob);
      }();
      // A job that is still open is discarded.
      while (!started && !host.client.Send(kServiceCancelJob)) {
      }
    }
    EXPECT_GT(fault.failures(), 0);
  }
  EXPECT_EQ(counts.done, taken);
  EXPECT_EQ(counts.released, lent);
}

}  // namespace
}  // namespace vxcam::test
