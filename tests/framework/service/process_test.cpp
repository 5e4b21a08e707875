// Making, sharing and ending the service process.
#include <algorithm>
#include <barrier>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "framework/service/client.h"
#include "tests/framework/service/service_fixture.h"
#include "tests/support/fault_injection.h"
#include "tests/support/memory_cap.h"
#include "tests/support/time_limit.h"

namespace vxcam::test {
namespace {

using ProcessTest = ServiceTest;

// Holds a thread in a callback, such as a teardown as the process lets a listener go, until the
// gate opens.
struct Holder {
  static void Hold(void* holder) {
    static_cast<Holder*>(holder)->reached.Add();
    static_cast<Holder*>(holder)->gate.Await();
  }
  Tally reached, gate;
};

TEST_F(ProcessTest, IsSharedAndOnlyItsCreatorEndsIt) {
  ServiceHost second(ServiceHost::kBystander), third(ServiceHost::kBystander);
  EXPECT_FALSE(second.Ask(kServiceConnect));
  ServiceHost first;
  EXPECT_FALSE(second.Ask(kServiceCreate));
  ASSERT_TRUE(second.Ask(kServiceConnect) && second.Ask(kServiceConnect));
  ASSERT_TRUE(third.Ask(kServiceConnect));
  service_proc_t* const found = getServiceProc(nullptr);
  EXPECT_EQ(found, second.Flush().get());
  service_proc_release(found);
  third.client.Send(kServiceDestroy);
  EXPECT_EQ(third.Flush(), nullptr);
  EXPECT_EQ(log.Count("service_proc_destroy: id incorrect"), 1);
  third.client.reset();  // while the process still lists it

  char text[] = "abc";
  second.client.Send(kServiceSendJpeg, {.send_jpeg = {text, 3}});
  text[0] = 'x';
  ASSERT_TRUE(first.delivered.Await());
  BlockJobs(second);
  ASSERT_TRUE(second.Submit(Job(kServiceJobCopy)) && second.Submit(Job(kServiceJobCopy)));
  second.Flush();
  first.client.Send(kServiceDestroy);
  gate.Add();
  first.Flush();
  ASSERT_EQ(first.streams.size(), 4u);
  EXPECT_EQ(first.streams[0], (ServiceHost::Stream{'a', 'b', 'c'}));
  EXPECT_EQ(second.released.count(), 3);
  EXPECT_EQ(second.Flush(), nullptr);
  EXPECT_TRUE(second.Ask(kServiceCreate));
}

// A stream sent through a client reaches the callback, or send_event says that it will not: once
// the client's process has been torn down, nothing is left to pass it on.
TEST_F(ProcessTest, RefusesAStreamThatNoProcessCanPassOn) {
  char text[] = "abc";
  service_param_t stream = {.send_jpeg = {text, 3}};
  ServiceHost creator, client(ServiceHost::kBystander);
  ASSERT_TRUE(client.Ask(kServiceConnect));
  camera_module_t* const module = client.client.get();
  EXPECT_EQ(module->send_event(module, kServiceSendJpeg, &stream), 0);
  ASSERT_TRUE(creator.delivered.Await());
  creator.End();
  client.Flush();
  EXPECT_EQ(module->send_event(module, kServiceSendJpeg, &stream), -1);
  EXPECT_EQ(log.Count("send_jpeg: proc is null"), 1);
}

// Nobody else could end it: it would run on with its threads, where no new client finds it.
TEST_F(ProcessTest, EndsWithItsCreatorAsDestroyWouldEndIt) {
  ServiceHost creator, other(ServiceHost::kBystander);
  ASSERT_TRUE(other.Ask(kServiceConnect));
  BlockJobs(other);
  ASSERT_TRUE(other.Submit(Job(kServiceJobCopy)));
  other.Flush();
  gate.Add();
  creator.client.reset();
  EXPECT_EQ(creator.delivered.count(), 2);
  EXPECT_EQ(other.released.count(), 2);
  EXPECT_EQ(ServiceHost::Proc(getServiceProc(nullptr)), nullptr);
  EXPECT_FALSE(other.Ask(kServiceConnect));
  ServiceHost next;
  ASSERT_TRUE(next.Submit(Job(kServiceJobCopy)));
  next.End();
  EXPECT_EQ(next.delivered.count(), 1);
}

TEST_F(ProcessTest, WhatGetServiceProcGivesLastsUntilItIsGivenBack) {
  service_proc_t* proc = nullptr;
  {
    ServiceHost creator;
    proc = getServiceProc(nullptr);
    ASSERT_NE(proc, nullptr);
  }  // destroyed, and every client gone
  int rc = 5;
  const service_job_t job = {};
  service_proc_param_t start = {.start_job = {nullptr, &job, &rc}};
  service_proc_send_event(proc, kServiceProcStartJob, &start);
  EXPECT_EQ(rc, 5);
  EXPECT_EQ(service_proc_get_pending_job_cnt(proc), 0u);
  service_proc_release(proc);
}

TEST_F(ProcessTest, ServesOnlyClientsThatHaveConnected) {
  int owner, stranger;
  Tally told;
  service_proc_t* proc = service_proc_create(&owner);
  const auto send = [&](uint32_t event, service_proc_param_t param) {
    service_proc_send_event(proc, event, &param);
  };
  const service_job_t job = {};
  int rc = 0;
  send(kServiceProcStartJob, {.start_job = {&owner, &job, &rc}});
  EXPECT_EQ(rc, -1);
  send(kServiceProcSendJpeg, {.send_jpeg = {&stranger, std::malloc(1), 1}});
  send(kServiceProcSendJpeg, {.send_jpeg = {&owner, std::malloc(1), 1}});
  send(kServiceProcDisconnect, {.disconnect = {&stranger}});
  const auto tell = [](void* tally) { static_cast<Tally*>(tally)->Add(); };
  for (int i = 0; i < 2; ++i) send(kServiceProcConnect, {.connect = {&stranger, tell, &told}});
  service_proc_clean_up(&proc);

  EXPECT_EQ(proc, nullptr);
  EXPECT_EQ(told.count(), 1);
  for (const char* line : {"start_job: fail to find client", "send_jpeg: fail to find client",
                           "send_jpeg: jpeg_cb is NULL", "disconnect: client is NULL"}) {
    EXPECT_EQ(log.Count(line), 1) << line;
  }
}

TEST_F(ProcessTest, IsMadeOnceByClientsThatRace) {
  for (int round = 0; round < 10; ++round) {
    std::atomic<int> created = 0, connected = 0;
    std::barrier together(3);
    std::vector<std::jthread> clients;
    for (int i = 0; i < 3; ++i) {
      clients.emplace_back([&] {
        ServiceHost host(ServiceHost::kBystander);
        together.arrive_and_wait();
        created += host.Ask(kServiceCreate);
        connected += host.Ask(kServiceConnect);
        together.arrive_and_wait();
      });
    }
    clients.clear();
    ASSERT_EQ(created, 1);
    ASSERT_EQ(connected, 3);
  }
}

TEST_F(ProcessTest, MayBeTornDownUnderABusyClient) {
  for (int round = 0; round < 10; ++round) {
    ServiceHost creator, busy(ServiceHost::kBystander);
    ASSERT_TRUE(busy.Ask(kServiceConnect));
    int submitted = 0;
    std::thread photographer([&] {
      while (busy.Flush()) submitted += busy.Submit(Job(kServiceJobCopy));
    });
    creator.delivered.Await();
    creator.End();
    photographer.join();
    busy.End();
    ASSERT_EQ(busy.released.count(), submitted);
    ASSERT_EQ(creator.delivered.count() + log.Count("failed to start job"), submitted);
    // Each says why.
    ASSERT_EQ(log.Count("start_job: service_proc is NULL") +
                  log.Count("start_job: the service proc is being torn down"),
              log.Count("failed to start job"));
    log.Clear();
  }
}

// The creator's thread is still busy with a frame of its own when it is sent set_callback, and
// another client's job reaches the encoder first. Before it, a stream finds no callback.
TEST_F(ProcessTest, DeliversAJobStartedAfterACallbackWasSetToThatCallback) {
  ServiceHost creator(ServiceHost::kBystander), other(ServiceHost::kBystander);
  ASSERT_TRUE(creator.Ask(kServiceCreate) && creator.Ask(kServiceConnect));
  ASSERT_TRUE(other.Ask(kServiceConnect));
  Tally busy, delivered;
  ASSERT_TRUE(creator.Open(kServiceJobCopy));
  creator.Fill({.settings = {.frame_count = 1, .bytes_per_frame = frame.image().total_size}});
  const auto hold = [](camera_image_t*, void* tally) {
    static_cast<Tally*>(tally)->Add();
    static_cast<Tally*>(tally)->Await(2);
  };
  creator.client.Send(kServiceAddImage, {.add_image = {frame.image(), hold, &busy, &busy}});
  ASSERT_TRUE(busy.Await());

  const auto run_other_job = [&](int nth) {
    ASSERT_TRUE(other.Submit(Job(kServiceJobCopy)));
    ASSERT_TRUE(log.Await("on_jpeg_stream: free metadata", nth));
  };
  run_other_job(1);
  EXPECT_EQ(log.Count("on_jpeg_stream: jpeg_cb is NULL"), 1);
  const auto count = [](void*, uint32_t, void* tally) { Tally::AddTo(tally); };
  creator.client.Send(kServiceSetCallback, {.set_callback = {count, &delivered}});
  run_other_job(2);
  EXPECT_EQ(delivered.count(), 1);
  busy.Add();
  other.End();
  creator.End();
  EXPECT_EQ(log.Count("on_jpeg_stream: jpeg_cb is NULL"), 1);
}

// A camera app's callback passes each stream on to every client, asks one for the next job, and
// sends every other synchronous event to each of them, while they start jobs, and while the
// process is torn down under a stream that it holds: from the encoder's thread and, for a stream
// passed on, from the service's.
TEST_F(ProcessTest, ServesOrRefusesAtOnceEverySynchronousEventThatTheJpegCallbackSends) {
  const TimeLimit limit("clients and a JPEG callback that sends to them", std::chrono::minutes(2));
  constexpr int kPhotographers = 3, kJobsEach = 20, kNextJobs = 10;
  static constexpr char kPassedOn[] = "passed on";
  // The creator's job, and it alone, is of this level: its stream is the one held.
  static constexpr int kHeldLevel = kLevel + 100, kLevelTolerance = 20;
  struct App {
    std::vector<ServiceHost*> clients;  // the creator first
    ServiceHost* next_jobs;
    TestJob job;
    std::atomic<int> next_jobs_left = kNextJobs;
    Tally encoded, passed_on, held, gate;
  };
  const auto on_stream = [](void* jpeg, uint32_t size, void* cookie) {
    App& app = *static_cast<App*>(cookie);
    const bool passed_on = size == sizeof(kPassedOn) && !std::memcmp(jpeg, kPassedOn, size);
    const auto* bytes = static_cast<const uint8_t*>(jpeg);
    if (!passed_on && std::abs(LevelOf({bytes, bytes + size}) - kHeldLevel) < kLevelTolerance) {
      app.held.Add();
      app.gate.Await();
    }
    for (ServiceHost* host : app.clients) {
      if (!passed_on) {
        host->client.Send(kServiceSendJpeg,
                          {.send_jpeg = {const_cast<char*>(kPassedOn), sizeof(kPassedOn)}});
      }
      int rc = -1;
      host->client.Send(kServiceCreateJob, {.create_job = {kServiceJobVdHdr + 1, &rc}});
      host->Ask(kServiceConnect);
      host->Ask(kServiceCreate);
    }
    if (app.next_jobs->Open(kServiceJobCopy)) {
      if (app.next_jobs_left-- > 0) {
        app.next_jobs->Fill(app.job);
        app.next_jobs->AddExif();
        app.next_jobs->client.Send(kServiceStartJob);
      } else {
        app.next_jobs->client.Send(kServiceCancelJob);
      }
    }
    (passed_on ? app.passed_on : app.encoded).Add();
  };

  App app{.job = Job(kServiceJobCopy)};
  ServiceHost creator, next_jobs(ServiceHost::kBystander);
  std::vector<std::unique_ptr<ServiceHost>> photographers;
  app.clients = {&creator, &next_jobs};
  app.next_jobs = &next_jobs;
  ASSERT_TRUE(next_jobs.Ask(kServiceConnect));
  for (int i = 0; i < kPhotographers; ++i) {
    app.clients.push_back(
        photographers.emplace_back(new ServiceHost(ServiceHost::kBystander)).get());
    ASSERT_TRUE(photographers.back()->Ask(kServiceConnect));
  }
  creator.client.Send(kServiceSetCallback, {.set_callback = {on_stream, &app}});
  {
    std::vector<std::jthread> threads;
    for (const auto& host : photographers) {
      threads.emplace_back([&] {
        for (int started = 0; started < kJobsEach;) started += host->Submit(Job(kServiceJobCopy));
      });
    }
  }
  const TestFrame held_frame{Picture(32, 16, kHeldLevel), 16, 4};
  const TestJob held_job = {kServiceJobCopy, {held_frame.image()}};
  while (!creator.Submit(held_job)) continue;  // until the jobs in flight let it in
  ASSERT_TRUE(app.held.Await());
  creator.client.Send(kServiceDestroy);
  app.gate.Add();
  creator.Flush();  // the teardown is over, and no callback sends to the creator any more

  const int started = kPhotographers * kJobsEach + 1;
  EXPECT_GE(app.encoded.count(), started);
  EXPECT_LE(app.encoded.count(), started + kNextJobs);
  EXPECT_GT(app.passed_on.count(), 0);
  EXPECT_GE(log.Count("a synchronous event from work that the thread waits for"), 4);
  for (const auto& host : photographers) EXPECT_EQ(host->released.count(), kJobsEach);
  EXPECT_EQ(log.Count("failed to allocate output buf"), 0);
}

// The JPEG callback asks its creator to connect. While the creator's destroy waits for the
// encoder's thread, on which it runs, the ask is refused, and send_event says so: whether it was
// sent before the wait began, and waited in the creator's queue, or during it. Once the creator
// has made a new process, the same ask from the new process's callback is served.
TEST_F(ProcessTest, RefusesACallbacksAskOnlyWhileTheCreatorsDestroyWaitsForIt) {
  struct Asker {
    camera_module_t* creator;
    std::atomic<bool> hold = true;
    int sent = 1, rc = 1;
    Tally held, gate, asked;
  };
  const auto ask = [](void*, uint32_t, void* cookie) {
    auto& self = *static_cast<Asker*>(cookie);
    if (self.hold.exchange(false)) {
      self.held.Add();
      self.gate.Await();
    }
    self.rc = -1;
    service_result_t result = {&self.rc};
    self.sent = self.creator->send_event(self.creator, kServiceConnect, &result);
    self.asked.Add();
  };
  for (const bool queued : {true, false}) {
    SCOPED_TRACE(queued ? "waiting in the queue" : "sent during the wait");
    const TimeLimit limit("a JPEG callback that asks its creator to connect");
    log.Clear();
    Asker asker;
    Holder creator_thread, teardown;
    ServiceHost creator;
    asker.creator = creator.client.get();
    const auto listen = [&] {
      creator.client.Send(kServiceSetCallback, {.set_callback = {ask, &asker}});
      ASSERT_TRUE(creator.Submit(Job(kServiceJobCopy)));
    };
    listen();
    ASSERT_TRUE(asker.held.Await());
    if (queued) {
      const auto done = [](camera_image_t*, void* holder) { Holder::Hold(holder); };
      creator.client.Send(kServiceAddImage, {.add_image = {frame.image(), done, &creator_thread}});
      ASSERT_TRUE(creator_thread.reached.Await());
    } else {
      service_proc_param_t listener = {.connect = {&teardown, Holder::Hold, &teardown}};
      service_proc_send_event(creator.Flush().get(), kServiceProcConnect, &listener);
      creator_thread.gate.Add();
    }
    creator.client.Send(kServiceDestroy);
    if (!queued) {
      ASSERT_TRUE(teardown.reached.Await());
    }
    asker.gate.Add();
    if (queued) {
      // The destroy and the ask wait on the creator's thread.
      EventThread* creator_events = nullptr;
      ServiceClient::ForEachInstance(
          [&](ServiceClient& client) { creator_events = &client.thread(); });
      while (creator_events->pending() < 2) std::this_thread::yield();
      creator_thread.gate.Add();
    } else {
      ASSERT_TRUE(asker.asked.Await());
    }
    teardown.gate.Add();
    creator.Flush();
    EXPECT_EQ(asker.sent, -1);
    EXPECT_EQ(asker.rc, -1);
    EXPECT_EQ(log.Count("a synchronous event from work that the thread waits for"), 1);

    ASSERT_TRUE(creator.Ask(kServiceCreate) && creator.Ask(kServiceConnect));
    listen();
    ASSERT_TRUE(asker.asked.Await(2));
    EXPECT_EQ(asker.sent, 0);
    EXPECT_EQ(asker.rc, 0);
  }
}

// While its creator's destroy waits for the threads of the process that it ends, another client
// makes a new process, whose JPEG callback asks the old creator to connect: that ask waits for the
// teardown and is served, as the teardown waits for none of the new process's threads.
TEST_F(ProcessTest, ServesAnAskFromANewProcessWhileAnOldOneIsTornDown) {
  const TimeLimit limit("a new process's callback that asks a creator in its teardown");
  Holder teardown;
  struct Asker {
    camera_module_t* old_creator;
    int sent = 1, rc = 1;
    Tally asked;
  } asker;
  const auto ask = [](void*, uint32_t, void* cookie) {
    auto& self = *static_cast<Asker*>(cookie);
    self.rc = -1;
    service_result_t result = {&self.rc};
    self.sent = self.old_creator->send_event(self.old_creator, kServiceConnect, &result);
    self.asked.Add();
  };
  ServiceHost old_creator, new_creator(ServiceHost::kBystander);
  asker.old_creator = old_creator.client.get();
  service_proc_param_t listener = {.connect = {&teardown, Holder::Hold, &teardown}};
  service_proc_send_event(old_creator.Flush().get(), kServiceProcConnect, &listener);
  old_creator.client.Send(kServiceDisconnect);  // so that nothing else waits on its thread
  old_creator.client.Send(kServiceDestroy);
  ASSERT_TRUE(teardown.reached.Await());
  ASSERT_TRUE(new_creator.Ask(kServiceCreate) && new_creator.Ask(kServiceConnect));
  new_creator.client.Send(kServiceSetCallback, {.set_callback = {ask, &asker}});
  ASSERT_TRUE(new_creator.Submit(Job(kServiceJobCopy)));
  // The ask waits on the old creator's thread, the oldest client.
  EventThread* old_creator_thread = nullptr;
  ServiceClient::ForEachInstance([&](ServiceClient& client) {
    if (!old_creator_thread) old_creator_thread = &client.thread();
  });
  while (old_creator_thread->pending() == 0 && asker.asked.count() == 0) std::this_thread::yield();
  teardown.gate.Add();
  ASSERT_TRUE(asker.asked.Await());
  EXPECT_EQ(asker.sent, 0);
  EXPECT_EQ(asker.rc, 0);
  EXPECT_EQ(log.Count("a synchronous event from work that the thread waits for"), 0);
}

// Clients that keep the service full, trying each job again until it is taken or starting what
// it takes at once, while the host holds the encoder's thread in its first stream, until the
// service first refuses a job or the clients are done: no picture of those taken is lost.
TEST_F(ProcessTest, GivesAStreamForEveryJobOfClientsThatKeepItFull) {
  constexpr int kClients = 4, kJobsPerClient = 100;
  for (const bool tried_again : {true, false}) {
    const char* run = tried_again ? "jobs tried again until taken" : "jobs started at once";
    SCOPED_TRACE(run);
    const TimeLimit limit(run);
    Tally slow_host;
    ServiceHost creator;
    creator.gate = &slow_host;
    std::vector<std::unique_ptr<ServiceHost>> hosts;
    std::vector<int> started(kClients);
    {
      std::vector<std::jthread> clients;
      for (int i = 0; i < kClients; ++i) {
        ServiceHost& host = *hosts.emplace_back(new ServiceHost(ServiceHost::kBystander));
        ASSERT_TRUE(host.Ask(kServiceConnect));
        clients.emplace_back([&, i] {
          for (int tried = 0; tried < kJobsPerClient;) {
            const bool taken = host.Submit(Job(kServiceJobCopy));
            started[i] += taken;
            tried += taken || !tried_again;
            // The streams that wait count, so the host must take them before more are taken.
            if (!taken && tried_again) slow_host.Add();
          }
          host.End();
        });
      }
    }
    slow_host.Add();
    creator.End();
    int all_started = 0;
    for (int i = 0; i < kClients; ++i) {
      EXPECT_EQ(hosts[i]->released.count(), started[i]);
      all_started += started[i];
    }
    if (tried_again) {
      EXPECT_EQ(all_started, kClients * kJobsPerClient);
    }
    EXPECT_EQ(int(creator.streams.size()), all_started);
    EXPECT_EQ(log.Count("failed to allocate output buf"), 0);
    for (const auto& stream : creator.streams) ASSERT_EQ(LevelOf(stream), kLevel);
    log.Clear();
  }
}

// A host cannot tell that an asynchronous event of its own was dropped, so only those are spared.
TEST_F(ProcessTest, KeepsItsPromisesWhicheverAllocationOrThreadFails) {
  for (const Fault kind : {Fault::kAllocation, Fault::kThreadStart}) {
    for (int nth = 0;; ++nth) {
      SCOPED_TRACE(nth);
      // A request that is lost where a thread cannot start would hold the end for good.
      const TimeLimit limit(std::string(kind == Fault::kThreadStart ? "pthread_create" : "malloc") +
                            " #" + std::to_string(nth) + " failing");
      ServiceHost host;
      ASSERT_TRUE(host.Open(nth % 2 ? kServiceJobCopy : kServiceJobDenoise));
      // Holds the client's thread in a callback while the events are queued behind it.
      Tally hold;
      host.Fill({.settings = {.frame_count = 3, .bytes_per_frame = frame.image().total_size}});
      const auto wait = [](camera_image_t*, void* tally) {
        static_cast<Tally*>(tally)->Add();
        static_cast<Tally*>(tally)->Await(2);
      };
      host.client.Send(kServiceAddImage, {.add_image = {frame.image(), wait, &hold, &hold}});
      hold.Await();
      host.Fill({.settings = {.frame_count = 3, .bytes_per_frame = frame.image().total_size}});
      host.AddImage(frame.image(), true);
      host.AddImage(frame.image(), false);
      host.AddExif();
      host.client.Send(kServiceStartJob);
      host.client.Send(kServiceDestroy);

      bool struck = false;
      {
        const ScopedFault fault(kind, nth);
        hold.Add();
        host.client.reset();
        struck = fault.struck();
      }
      ASSERT_EQ(host.frames_done.count(), 2);
      ASSERT_EQ(host.released.count(), 1);
      ASSERT_LE(host.streams.size(), 1u);
      ASSERT_GE(host.streams.size(), kind == Fault::kThreadStart || !struck ? 1u : 0u);
      // Read once no allocation is made to fail, as the reader's would be.
      for (const auto& stream : host.streams) EXPECT_EQ(LevelOf(stream), kLevel);
      // Each request ended as it failed, and did not wait for the teardown.
      EXPECT_EQ(log.Count("no stream came"), 0);
      if (!struck) break;
    }
  }
}

// Whichever allocation of the job's way to the host fails, the log names the cause.
TEST_F(ProcessTest, SaysThatMemoryRanOutWhereAStreamIsLostForIt) {
  for (int nth = 0;; ++nth) {
    SCOPED_TRACE(nth);
    ServiceHost host;
    ASSERT_TRUE(host.Open(kServiceJobCopy));
    host.Fill(Job(kServiceJobCopy));
    host.AddExif();
    host.Flush();
    log.Clear();
    const ScopedFault fault(Fault::kAllocation, nth);
    host.client.Send(kServiceStartJob);
    host.End();
    if (host.streams.empty()) {
      EXPECT_GE(log.Count("malloc failed") + log.Count("failed to allocate"), 1);
    }
    if (!fault.struck()) break;
  }
}

// A host may set its callback again while streams come: each reaches the one set before it or the
// one set after it, once, as ThreadSanitizer holds.
TEST_F(ProcessTest, DeliversEachStreamOnceWhileTheCallbackChanges) {
  constexpr int kJobs = 20;
  ServiceHost creator;
  Tally elsewhere;
  std::atomic<bool> submitting = true;
  std::jthread changer([&] {
    const auto count = [](void*, uint32_t, void* tally) { Tally::AddTo(tally); };
    while (submitting) {
      creator.client.Send(kServiceSetCallback, {.set_callback = {count, &elsewhere}});
      creator.Listen();
    }
  });
  for (int started = 0; started < kJobs;) started += creator.Submit(Job(kServiceJobCopy));
  submitting = false;
  changer.join();
  creator.End();
  EXPECT_EQ(creator.delivered.count() + elsewhere.count(), kJobs);
}

// Whichever allocation of a stream's way on to the host fails, a stream whose send was taken
// reaches the callback, and one refused is freed, as LeakSanitizer holds: none is taken and lost.
TEST_F(ProcessTest, DeliversEveryStreamPassedOnThatItTookWhereMemoryRunsShort) {
  for (int nth = 0;; ++nth) {
    SCOPED_TRACE(nth);
    ServiceHost host;
    char text[] = "abc";
    const ScopedFault fault(Fault::kAllocation, nth);
    const bool taken = host.client.Send(kServiceSendJpeg, {.send_jpeg = {text, 3}});
    host.End();
    ASSERT_EQ(host.streams.size(), taken ? 1u : 0u);
    if (taken) {
      EXPECT_EQ(host.streams[0], (ServiceHost::Stream{'a', 'b', 'c'}));
    }
    if (!fault.struck()) break;
  }
}

// The cap weighs what the program's allocations hold, on every build: a block while it is held,
// and not what threads started and ended leave behind, of which an emulator keeps some for each.
TEST(TestProgram, WeighsWhatItsAllocationsHoldAndNotItsThreadsPast) {
  constexpr size_t kBlock = 64 * kMiB;
  const uint64_t before = HeldBytes();
  void* (*volatile allocate)(size_t) = std::malloc;
  void* const block = allocate(kBlock);
  ASSERT_TRUE(block);
  std::memset(block, 1, kBlock);
  EXPECT_GE(HeldBytes(), before + kBlock);
  std::free(block);
  EXPECT_LT(HeldBytes(), before + kBlock);
  const uint64_t unthreaded = HeldBytes();
  for (int i = 0; i < 64; ++i) std::thread([] {}).join();
  EXPECT_LT(HeldBytes(), unthreaded + kMiB);
}

// A fault that lets the program grow, as one of admission did, fails the program at once rather
// than starve every other one on the machine.
TEST(TestProgram, CannotGrowPastItsMemoryCap) {
  if (!kHeldCap) {
    void* (*volatile allocate)(size_t) = std::malloc;
    void* block = allocate(size_t(std::min<uint64_t>(kServiceTestMemory.address_bytes, SIZE_MAX)));
    EXPECT_EQ(block, nullptr);
    std::free(block);
    return;
  }
#ifdef VXCAM_TESTS_EMULATED
  GTEST_SKIP() << "a fresh process, which an emulator cannot start";
#endif
  // A child forked without the watch would grow to twice the cap and exit, and so fail the test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto grow = [] {
    constexpr size_t kBlock = 16 * kMiB;
    for (uint64_t grown = 0; grown < 2 * kServiceTestMemory.sanitized_bytes; grown += kBlock) {
      void* (*volatile allocate)(size_t) = std::malloc;
      if (void* block = allocate(kBlock)) std::memset(block, 1, kBlock);
    }
    std::_Exit(0);
  };
  // Its own line comes first: a watch that read what the test's thread writes would show first as
  // a data race under ThreadSanitizer.
  EXPECT_DEATH(grow(),
               "^TestProgram\\.CannotGrowPastItsMemoryCap: the program's allocations, [0-9]+ MiB, "
               "passed its cap of");
}

TEST(TestProgram, NamesTheRunThatOutlivesItsTimeLimit) {
#ifdef VXCAM_TESTS_EMULATED
  GTEST_SKIP() << "a fresh process, which an emulator cannot start";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto outlive = [] {
    const TimeLimit limit("a run that waits for what never comes", std::chrono::seconds(1));
    const Tally never;
    (void)never.Await();
    std::_Exit(0);
  };
  EXPECT_DEATH(outlive(),
               "^TestProgram\\.NamesTheRunThatOutlivesItsTimeLimit: a run that waits for what "
               "never comes has not ended within 1 s");
}

TEST_F(ProcessTest, LeavesNothingBehindWhenItCannotBeMade) {
  for (const Fault kind : {Fault::kAllocation, Fault::kThreadStart}) {
    ServiceHost host(ServiceHost::kBystander);
    for (int nth = 0;; ++nth) {
      const ScopedFault fault(kind, nth);
      const bool created = host.Ask(kServiceCreate);
      ASSERT_EQ(created, !fault.struck());
      if (created) break;
    }
  }
}

}  // namespace
}  // namespace vxcam::test
