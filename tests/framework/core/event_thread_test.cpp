#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/event_thread.h"
#include "tests/support/fault_injection.h"
#include "tests/support/log_recorder.h"
#include "tests/support/tally.h"
#include "tests/support/time_limit.h"
#include "vxcam/camera_thread.h"

namespace vxcam::test {
namespace {

class EventThreadTest : public testing::Test {
 public:
  enum { kNote, kNoteSync, kBlock, kSendToItself };

  static void Note(void* param, void* self) {
    static_cast<EventThreadTest*>(self)->notes += param ? (*static_cast<char*>(param))++ : '0';
  }
  static void Block(void*, void* self) {
    static_cast<EventThreadTest*>(self)->blocked.Add();
    static_cast<EventThreadTest*>(self)->gate.Await();
  }

  // Sends the synchronous event to its own thread.
  static void SendToItself(void* note, void* self) {
    camera_thread_t* own = static_cast<EventThreadTest*>(self)->started;
    own->send_event(own, kNoteSync, note, 1);
  }

  camera_thread_t* Start() {
    // On the stack, for the thread must keep its own copy.
    const camera_event_t table[] = {{kNote, Note, 0},
                                    {kNoteSync, Note, 1},
                                    {kBlock, Block, 0},
                                    {kSendToItself, SendToItself, 1}};
    return started = camera_thread_init("a name that is too long", table, 4, this);
  }

  LogRecorder log;
  camera_thread_t* started = nullptr;
  std::string notes;
  Tally blocked, gate;
};

TEST_F(EventThreadTest, RunsCopiesInOrderPriorityFirstAndFinishesThemAtTheEnd) {
  camera_thread_t* thread = Start();
  EXPECT_EQ(thread->in_processing(thread), 0);
  thread->send_event(thread, kBlock, nullptr, 0);
  blocked.Await();
  EXPECT_EQ(thread->in_processing(thread), 1);
  for (char note : {'a', 'b'}) thread->send_event(thread, kNote, &note, 1);
  thread->send_event(thread, kNote, nullptr, 0);
  for (char note : {'P', 'Q'}) thread->send_priority_event(thread, kNote, &note, 1);
  EXPECT_EQ(thread->pending_event_cnt(thread), 5);
  gate.Add();
  thread->deinit(thread);
  EXPECT_EQ(notes, "PQab0");
}

TEST_F(EventThreadTest, LendsASynchronousRecordAndReturnsIdle) {
  camera_thread_t* thread = Start();
  char note = 'a';
  for (int i = 0; i < 20; ++i) {
    thread->send_event(thread, kNoteSync, &note, 0);
    ASSERT_EQ(note, 'b' + i);
    ASSERT_EQ(thread->in_processing(thread), 0);
  }
  thread->deinit(thread);
}

// Its handler could never run: the thread is the one waiting.
TEST_F(EventThreadTest, RefusesASynchronousEventFromItsOwnHandlerAtOnce) {
  const TimeLimit limit("a synchronous event sent to the thread by its own handler");
  camera_thread_t* thread = Start();
  char note = 'a';
  thread->send_event(thread, kSendToItself, &note, 1);
  EXPECT_EQ(notes, "");
  EXPECT_EQ(log.Count("a synchronous event from the thread's own handler"), 1);
  thread->send_event(thread, kNoteSync, &note, 1);
  EXPECT_EQ(notes, "a");
  thread->deinit(thread);
}

TEST_F(EventThreadTest, LogsAndDropsWhatItRefuses) {
  camera_thread_t* thread = Start();
  char note = 'a';
  thread->send_event(thread, 99, &note, 1);
  thread->send_event(thread, kNote, &note, 0);
  for (int nth : {0, 1}) {
    const ScopedFault fault(Fault::kAllocation, nth);
    thread->send_event(thread, kNote, &note, 1);
  }
  thread->deinit(thread);
  EXPECT_EQ(notes, "");

  const camera_event_t broken[] = {{0, Note, 0}, {1, nullptr, 0}};
  EXPECT_EQ(camera_thread_init(nullptr, broken, 2, this), nullptr);
  EXPECT_EQ(camera_thread_init(nullptr, nullptr, 0, this), nullptr);
  EXPECT_EQ((ScopedFault(Fault::kThreadStart, 0), Start()), nullptr);
  EXPECT_EQ(camera_thread_pending_event_cnt(nullptr), 0);
  camera_thread_deinit(camera_thread_init(nullptr, broken, 0, this));
  for (const char* line : {"invalid event type", "invalid param size", "cmd malloc failed",
                           "param malloc failed", "invalid event func", "invalid event table",
                           "camera_thread_init:pthread_create failed", "thread_obj is NULL"}) {
    EXPECT_EQ(log.Count(line), 1) << line;
  }
}

// The system refuses a name of more than 15 characters whole: the library's own threads each have
// one within that, and a host's that is refused is said.
TEST(ThreadNames, AreSetWithinTheSystemsLimitOrSaidToBeRefused) {
  const LogRecorder log;
  const auto name_of = [](const char* given) {
    static std::string seen;
    const camera_event_t table[] = {{0,
                                     [](void*, void*) {
                                       char name[16] = {};
                                       pthread_getname_np(pthread_self(), name, sizeof(name));
                                       seen = name;
                                     },
                                     1}};
    camera_thread_t* thread = camera_thread_init(given, table, 1, nullptr);
    thread->send_event(thread, 0, nullptr, 0);
    thread->deinit(thread);
    return seen;
  };
  EXPECT_EQ(name_of("fifteen_letters"), "fifteen_letters");
  EXPECT_EQ(log.Count("is refused"), 0);
  EXPECT_NE(name_of("sixteen_letters_"), "sixteen_letters_");
  EXPECT_EQ(log.Count("camera_thread_init: the name sixteen_letters_ is refused"), 1);
}

TEST_F(EventThreadTest, RunsAOneTimeEvent) {
  const auto run = [](void* note, void* self) {
    Note(note, self);
    static_cast<EventThreadTest*>(self)->gate.Add();
  };
  char note = 'x';
  EXPECT_EQ(camera_thread_onetime_event("once", nullptr, &note, this), 1);
  {
    const ScopedFault fault(Fault::kThreadStart, 0);
    EXPECT_EQ(camera_thread_onetime_event("once", run, &note, this), 1);
  }
  EXPECT_EQ(camera_thread_onetime_event("once", run, &note, this), 0);
  gate.Await();
  EXPECT_EQ(notes, "x");
}

// A handler hands its event, record and all, to another thread without asking for memory; where
// that thread is stopped, or the row does not take it, the record stays the handler's.
TEST(EventThreadHandOnTest, HandsARecordOnWithoutMemoryOrKeepsIt) {
  enum : uint32_t { kHandOn, kTake, kTakeSync, kTakeLarger };
  struct Hop {
    EventThread* to;
    uint32_t id;
    bool handed = false;
    char kept = 0, taken = 0;
    Tally returned, took;
  };
  struct Record {
    Hop* hop;
    char note;
  };
  struct Larger {
    Record record;
    char more[64];
  };
  const auto hand_on = [](void* record, void*) {
    Hop& hop = *static_cast<Record*>(record)->hop;
    {
      const ScopedFault fault(Fault::kAllocation, 0, Callers::kThisThread);
      hop.handed = EventThread::HandOn(*hop.to, hop.id);
    }
    if (!hop.handed) hop.kept = static_cast<Record*>(record)->note;
    hop.returned.Add();
  };
  const auto take = [](void* record, void*) {
    static_cast<Record*>(record)->hop->taken = static_cast<Record*>(record)->note;
    static_cast<Record*>(record)->hop->took.Add();
  };
  const EventRow events[] = {{kHandOn, hand_on, false, sizeof(Record)},
                             {kTake, take, false, sizeof(Record)},
                             {kTakeSync, take, true, sizeof(Record)},
                             {kTakeLarger, take, false, sizeof(Larger)}};
  LogRecorder log;
  EventThread from, to, stopped;
  ASSERT_TRUE(from.Start("from", events, nullptr) && to.Start("to", events, nullptr));
  const struct {
    EventThread* to;
    uint32_t id;
    bool handed;
  } cases[] = {{&to, kTake, true},
               {&stopped, kTake, false},
               {&to, kTakeSync, false},
               {&to, kTakeLarger, false}};
  for (const auto& [target, id, handed] : cases) {
    SCOPED_TRACE(id);
    Hop hop{target, id};
    from.Send(kHandOn, Record{&hop, 'n'});
    ASSERT_TRUE(hop.returned.Await());
    ASSERT_EQ(hop.handed, handed);
    if (handed) {
      ASSERT_TRUE(hop.took.Await());
    }
    EXPECT_EQ(handed ? hop.taken : hop.kept, 'n');
  }
  EXPECT_FALSE(EventThread::HandOn(to, kTake));  // from no handler
}

// Event threads whose handlers send synchronous events to one another. Each decision on a wait sees
// every other: of the waits that together would close a loop, the one that closes it is refused
// at once, and no other.
class WaitLoopTest : public testing::Test {
 protected:
  enum : uint32_t { kSendOn, kServe, kGatedWaitFor, kSendOnNow };
  static constexpr char kLoop[] = "a synchronous event whose wait would close a loop of waits";
  static constexpr char kWork = 0;

  struct Round {
    int ring_size = 1;
    Tally in_send_on, sent, served, gate, in_wait_for, work_done;
  };

  struct Node {
    Round* round;
    Node* next = nullptr;
    EventThread thread;
    std::atomic<int> sent = 0;  // 1 served, -1 refused
  };

  // Waits until every node of the ring is in it, then sends kServe to the next.
  static void SendOn(void*, void* context) {
    Node& node = *static_cast<Node*>(context);
    node.round->in_send_on.Add();
    node.round->in_send_on.Await(node.round->ring_size);
    node.sent = node.next->thread.Send(kServe) ? 1 : -1;
    node.round->sent.Add();
  }
  static void Serve(void*, void* context) { static_cast<Node*>(context)->round->served.Add(); }

  // Sends kServe to the next at once.
  static void SendOnNow(void*, void* context) {
    Node& node = *static_cast<Node*>(context);
    node.sent = node.next->thread.Send(kServe) ? 1 : -1;
    node.round->sent.Add();
  }

  // A teardown: once the gate opens, waits for the work to be done.
  static void GatedWaitFor(void*, void* context) {
    Node& node = *static_cast<Node*>(context);
    node.round->gate.Await();
    const EventThread::WaitFor teardown(node.thread, &kWork);
    node.round->in_wait_for.Add();
    node.round->work_done.Await();
  }

  static constexpr EventRow kEvents[] = {{kSendOn, SendOn, false, 0},
                                         {kServe, Serve, true, 0},
                                         {kGatedWaitFor, GatedWaitFor, false, 0},
                                         {kSendOnNow, SendOnNow, false, 0}};

  // A ring of `count` threads, each sending to the next.
  static std::vector<std::unique_ptr<Node>> Ring(Round& round, int count) {
    std::vector<std::unique_ptr<Node>> nodes;
    for (int i = 0; i < count; ++i) nodes.push_back(std::make_unique<Node>(&round));
    for (int i = 0; i < count; ++i) {
      nodes[i]->next = nodes[(i + 1) % count].get();
      EXPECT_TRUE(nodes[i]->thread.Start("ring", kEvents, nodes[i].get()));
    }
    return nodes;
  }

  // An event sent from another thread that waits in the queue.
  static void AwaitPending(const EventThread& thread) {
    while (thread.pending() == 0) std::this_thread::yield();
  }

  LogRecorder log;
};

TEST_F(WaitLoopTest, RefusesTheOneWaitThatClosesALoopOfAnyLength) {
  for (const int count : {2, 3, 5}) {
    SCOPED_TRACE(count);
    const TimeLimit limit("a ring of threads that send to one another at once");
    log.Clear();
    Round round{count};
    auto ring = Ring(round, count);
    for (const auto& node : ring) node->thread.Send(kSendOn);
    ASSERT_TRUE(round.sent.Await(count));
    for (const auto& node : ring) node->thread.Stop();
    EXPECT_EQ(std::ranges::count_if(ring, [](auto& node) { return node->sent == -1; }), 1);
    EXPECT_EQ(round.served.count(), count - 1);
    EXPECT_EQ(log.Count(kLoop), 1);
  }
}

// Thread A, as it tears something down, waits for the work that a plain thread does; that thread
// waits for B, whose handler then sends to A. The loop closes at B's send, or, where B's event
// already waits at A, at A's WaitFor, which refuses it. Once A's wait is over, the work's events to
// A are served.
TEST_F(WaitLoopTest, ALoopThroughAWaitForIsRefusedWhereverItCloses) {
  for (const bool at_wait_for : {false, true}) {
    SCOPED_TRACE(at_wait_for ? "at the WaitFor" : "at the send");
    const TimeLimit limit("a loop of waits through a WaitFor");
    log.Clear();
    Round round{2};  // B's handler and the test
    auto nodes = Ring(round, 2);
    Node &a = *nodes[0], &b = *nodes[1];
    a.thread.Send(kGatedWaitFor);
    if (!at_wait_for) {
      round.gate.Add();
      ASSERT_TRUE(round.in_wait_for.Await());
    }
    b.thread.Send(kSendOn);  // to A
    ASSERT_TRUE(round.in_send_on.Await());
    std::atomic<bool> worker_served = false;
    std::thread worker([&] {
      const EventThread::WorkFor work(&kWork);
      worker_served = b.thread.Send(kServe);
      round.work_done.Add();
    });
    AwaitPending(b.thread);
    round.in_send_on.Add();
    if (at_wait_for) {
      AwaitPending(a.thread);
      round.gate.Add();
    }
    worker.join();
    ASSERT_TRUE(round.sent.Await());
    EXPECT_TRUE(worker_served);
    EXPECT_EQ(b.sent, -1);
    EXPECT_EQ(log.Count(kLoop), 1);

    EXPECT_TRUE(a.thread.Send(kServe));  // once A's wait is over
    std::thread after([&] {
      const EventThread::WorkFor work(&kWork);
      EXPECT_TRUE(a.thread.Send(kServe));
    });
    after.join();
    EXPECT_EQ(round.served.count(), 3);
    // B, refused, waits for nothing any more.
    a.thread.Send(kSendOnNow);
    ASSERT_TRUE(round.sent.Await(2));
    EXPECT_EQ(a.sent, 1);
    for (const auto& node : nodes) node->thread.Stop();
  }
}

// B's handler sends to A as A stops, behind a handler of A's that still runs: it is refused, and
// waits for A no more, so that A's handler may then send to B and be served.
TEST_F(WaitLoopTest, ASenderRefusedByAStoppingThreadWaitsForItNoMore) {
  const TimeLimit limit("a thread that stops while another sends to it");
  Round round{2};  // A's handler and the test
  auto nodes = Ring(round, 2);
  Node &a = *nodes[0], &b = *nodes[1];
  a.thread.Send(kSendOn);
  ASSERT_TRUE(round.in_send_on.Await());
  std::thread stopper([&] { a.thread.Stop(); });
  while (a.thread.running()) std::this_thread::yield();
  b.thread.Send(kSendOnNow);
  ASSERT_TRUE(round.sent.Await());
  EXPECT_EQ(b.sent, -1);
  round.in_send_on.Add();
  ASSERT_TRUE(round.sent.Await(2));
  EXPECT_EQ(a.sent, 1);
  stopper.join();
  EXPECT_EQ(log.Count(kLoop), 0);
}

// A handler waits for work and works, again and again, while other threads send to its thread:
// each change to the waits is made under the lock under which every send decides on them, as
// ThreadSanitizer holds it.
TEST(WaitGraphTest, ChangesOnlyUnderTheLockThatSendsDecideUnder) {
  const TimeLimit limit("senders to a thread whose handler waits for work and works");
  enum : uint32_t { kWaitAndWork, kServe };
  static constexpr char kAwaited = 0, kDone = 0;
  constexpr int kSenders = 4;
  struct Busy {
    EventThread thread;
    Tally started;
  };
  const auto wait_and_work = [](void*, void* context) {
    Busy& busy = *static_cast<Busy*>(context);
    busy.started.Add();
    while (busy.thread.pending() < kSenders) {
      const EventThread::WaitFor teardown(busy.thread, &kAwaited);
      const EventThread::WorkFor work(&kDone);
    }
  };
  const EventRow events[] = {{kWaitAndWork, wait_and_work, false, 0},
                             {kServe, [](void*, void*) {}, true, 0}};
  Busy busy;
  ASSERT_TRUE(busy.thread.Start("busy", events, &busy));
  busy.thread.Send(kWaitAndWork);
  ASSERT_TRUE(busy.started.Await());
  {
    std::vector<std::jthread> senders;
    for (int i = 0; i < kSenders; ++i) {
      senders.emplace_back([&] { EXPECT_TRUE(busy.thread.Send(kServe)); });
    }
  }
  busy.thread.Stop();
}

}  // namespace
}  // namespace vxcam::test
