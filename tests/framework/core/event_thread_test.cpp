#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vxcam::test
