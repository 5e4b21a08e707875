// The exported list, queue and semaphore.
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/fault_injection.h"
#include "tests/support/log_recorder.h"
#include "vxcam/camera_list.h"
#include "vxcam/camera_queue.h"
#include "vxcam/camera_semaphore.h"

namespace vxcam::test {
namespace {

// Tests the exported C containers through their public calls: the circular list, the queue, and
// the semaphore. The list and queue store pointers to these three chars, so a result is checked by
// address or, through Letters, as a string. The last test covers null, hollow and out-of-memory
// cases by return value and log line.
char a = 'a', b = 'b', c = 'c';

std::string Letters(const camera_list_t* list) {
  std::string letters;
  // The list is a ring, so the walk ends when next is the head again; a null list gives an empty
  // string.
  for (const camera_list_t* node = list; node; node = node->next == list ? nullptr : node->next) {
    EXPECT_EQ(node->next->prev, node);
    letters += *static_cast<char*>(node->data);
  }
  return letters;
}

TEST(List, KeepsOrderAndFindsTheOldestOfAnIdentity) {
  const LogRecorder log;
  EXPECT_EQ(camera_list_find(nullptr, 7), nullptr);
  EXPECT_EQ(log.Count(""), 0);

  camera_list_t* list = camera_list_add_with_identity(nullptr, 7, &a);
  list = camera_list_add(list, &b);
  list = camera_list_add_with_identity(list, 7, &c);
  EXPECT_EQ(Letters(list), "abc");
  dumplist(list);
  EXPECT_EQ(log.Count("dumplist: prev="), 3);

  void* taken = nullptr;
  EXPECT_EQ(camera_list_del_with_identity(list, 0x2a, &taken), list);
  EXPECT_EQ(taken, nullptr);
  EXPECT_EQ(log.Count("camera_list_del_with_identity: identity 0x2a not found"), 1);

  // Takes b, the node added without an identity, and passes over the head a, which has identity 7.
  list = camera_list_del(list, nullptr);
  EXPECT_EQ(Letters(list), "ac");
  // Both a and c carry 7: the older goes first and c can still be found.
  list = camera_list_del_with_identity(list, 7, &taken);
  EXPECT_EQ(taken, &a);
  EXPECT_EQ(camera_list_find(list, 7), &c);
  EXPECT_EQ(camera_list_del_with_identity(list, 7, nullptr), nullptr);
}

TEST(Queue, IsFirstInFirstOutAndWakesAPoller) {
  camera_queue_t* queue = camera_queue_init();
  EXPECT_EQ(queue->deq(queue), nullptr);
  EXPECT_EQ(queue->peek(queue), nullptr);
  std::thread producer([&] {
    for (char* letter : {&a, &b, &c}) EXPECT_EQ(queue->enq(queue, letter), 0);
  });
  while (!queue->peek(queue)) queue->poll(queue);
  EXPECT_EQ(queue->deq(queue), &a);
  producer.join();
  {
    const LogRecorder log;
    const ScopedFault fault(Fault::kAllocation, 0);
    EXPECT_EQ(queue->enq(queue, &a), -1);
  }
  // The failed enq left b and c queued, in order.
  EXPECT_EQ(queue->peek(queue), &b);
  EXPECT_EQ(queue->get_size(queue), 2u);
  queue->deinit(queue);
}

TEST(Semaphore, CountsSignalsAndPassesThemBetweenThreads) {
  camera_semaphore_t* semaphore = camera_semaphore_init(1);
  semaphore->signal(semaphore);
  semaphore->wait(semaphore);
  // An initial count of 1 plus one signal lets exactly two waits through.
  semaphore->wait(semaphore);
  bool signalled = false;
  std::thread other([&] {
    signalled = true;
    semaphore->signal(semaphore);
  });
  // Blocks until the other thread signals, which also orders its plain write to signalled before
  // the read below.
  semaphore->wait(semaphore);
  EXPECT_TRUE(signalled);
  other.join();
  semaphore->deinit(semaphore);
}

TEST(Containers, RefuseMissingObjectsAndReportMissingMemory) {
  const LogRecorder log;
  // The object exists but its inner queue is null, which logs a different line from a null object.
  camera_queue_t hollow = {};
  EXPECT_EQ(camera_queue_enq(nullptr, &a), -1);
  EXPECT_EQ(camera_queue_deq(&hollow), nullptr);
  camera_semaphore_wait(nullptr);
  for (int nth : {0, 1}) {
    // The temporary fault lasts to the end of the full expression, so it covers the init call.
    EXPECT_EQ((ScopedFault(Fault::kAllocation, nth), camera_queue_init()), nullptr);
    EXPECT_EQ((ScopedFault(Fault::kAllocation, nth), camera_semaphore_init(0)), nullptr);
  }
  for (const char* line : {"camera_queue_enq: queue_obj is null", "camera_queue_deq: queue is null",
                           "camera_semaphore_wait: semaphore_obj is null",
                           "camera_queue_init: queue_obj malloc failed",
                           "camera_semaphore_init: semaphore malloc failed"}) {
    // Each init fails twice, for nth 0 and 1, but only one failure logs this line.
    EXPECT_EQ(log.Count(line), 1) << line;
  }
}

}  // namespace
}  // namespace vxcam::test
