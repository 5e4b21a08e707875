#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <span>
#include <thread>
#include <utility>

#include "framework/core/module_handle.h"
#include "framework/sensor/waiting_readings.h"
#include "platform/host/sensor_feed.h"
#include "platform/host/settings.h"
#include "tests/support/fault_injection.h"
#include "tests/support/log_recorder.h"
#include "tests/support/tally.h"
#include "vxcam/sensor_listener.h"
#include "vxcam/sensor_module.h"

namespace vxcam::test {
namespace {

using host::AwaitSensor;
using host::FeedSensorEvent;
using host::StateOfSensor;
using Instance = ModuleHandle<sensor_param_t>;

constexpr int kGyro = android::kSensorGyroscope;
constexpr int kLight = android::kSensorLight;

struct Subscriber {
  sensor_param_t Vector(uint32_t rate_ms) {
    const auto callback = [](float x, float y, float z, int64_t time, void* self) {
      static_cast<Subscriber*>(self)->Note({x, y, z, float(time)});
    };
    return {.enable = {{.vector = callback}, this, rate_ms}};
  }
  sensor_param_t Scalar() {
    const auto callback = [](float value, int64_t time, void* self) {
      static_cast<Subscriber*>(self)->Note({value, float(time)});
    };
    return {.enable = {{.scalar = callback}, this}};
  }
  void Note(std::initializer_list<float> event) {
    values.insert(values.end(), event);
    events.Add();
  }

  std::vector<float> values;
  Tally events;
};

// Shows that the hub has dealt with all that an instance has been sent.
void Settle(const Instance& instance) {
  instance.Send(kSensorProximityEnable);
  ASSERT_TRUE(AwaitSensor(android::kSensorProximity, true));
  instance.Send(kSensorProximityDisable);
  ASSERT_TRUE(AwaitSensor(android::kSensorProximity, false));
}

TEST(SensorModule, FansEachEventOutOnceAndKeepsASensorOnWhileAnyoneListens) {
  Subscriber one, two, three, light;
  const int enables = StateOfSensor(kGyro).enable_calls;
  Instance first(init_vx_sensor_module()), second(init_deinit_module_with_lock(nullptr));
  first.Send(kSensorGyroscopeEnable, one.Vector(5));
  first.Send(kSensorGyroscopeEnable, two.Vector(6));
  Settle(first);
  second.Send(kSensorGyroscopeEnable, three.Vector(7));
  second.Send(kSensorLightEnable, light.Scalar());
  Settle(second);
  EXPECT_EQ(StateOfSensor(kGyro).enable_calls, enables + 1);
  EXPECT_EQ(StateOfSensor(kGyro).period_ns, 5'000'000);
  EXPECT_EQ(StateOfSensor(kLight).period_ns, 100'000'000);

  FeedSensorEvent(kGyro, 10, 1, 2, 3);
  FeedSensorEvent(2, 11, 9);  // not a sensor of ours
  FeedSensorEvent(android::kSensorAccelerometer, 12, 9);
  FeedSensorEvent(kLight, 13, 400);
  ASSERT_TRUE(light.events.Await() && one.events.Await());  // heard before it withdraws
  first.Send(kSensorGyroscopeDisable, {.disable = {&one}});
  Settle(first);
  FeedSensorEvent(kGyro, 20, 4, 5, 6);
  ASSERT_TRUE(two.events.Await(2) && three.events.Await(2));

  // Ending an instance is as good as withdrawing its subscriptions.
  second.reset();
  EXPECT_TRUE(AwaitSensor(kLight, false));
  EXPECT_TRUE(StateOfSensor(kGyro).enabled);
  FeedSensorEvent(kGyro, 30, 7, 8, 9);
  ASSERT_TRUE(two.events.Await(3));
  first.reset();
  EXPECT_FALSE(StateOfSensor(kGyro).enabled);

  EXPECT_EQ(one.values, (std::vector<float>{1, 2, 3, 10}));
  EXPECT_EQ(two.values, (std::vector<float>{1, 2, 3, 10, 4, 5, 6, 20, 7, 8, 9, 30}));
  EXPECT_EQ(three.values, (std::vector<float>{1, 2, 3, 10, 4, 5, 6, 20}));
  EXPECT_EQ(light.values, (std::vector<float>{400, 13}));
}

TEST(SensorModule, ASubscriberThatWithdrawsHearsNoMoreOfItsSensor) {
  const struct {
    uint32_t enable;  // the disable event follows it
    int sensor;
    bool vector;
  } kinds[] = {{kSensorAccelerometerEnable, android::kSensorAccelerometer, true},
               {kSensorGyroscopeEnable, kGyro, true},
               {kSensorLightEnable, kLight, false},
               {kSensorProximityEnable, android::kSensorProximity, false}};
  const Instance instance(init_vx_sensor_module());
  for (const auto& kind : kinds) {
    Subscriber gone, stays;
    for (Subscriber* subscriber : {&gone, &stays}) {
      instance.Send(kind.enable, kind.vector ? subscriber->Vector(5) : subscriber->Scalar());
    }
    ASSERT_TRUE(AwaitSensor(kind.sensor, true));
    instance.Send(kind.enable + 1, {.disable = {&gone}});
    FeedSensorEvent(kind.sensor, 1, 7, 8, 9);
    ASSERT_TRUE(stays.events.Await()) << kind.sensor;
    EXPECT_EQ(gone.events.count(), 0) << kind.sensor;
    instance.Send(kind.enable + 1, {.disable = {&stays}});
    EXPECT_TRUE(AwaitSensor(kind.sensor, false));
  }
}

// Its first callback waits until the gate opens. It keeps the x of what it hears.
struct SlowSubscriber {
  sensor_param_t Vector() {
    const auto callback = [](float x, float, float, int64_t, void* self) {
      auto& slow = *static_cast<SlowSubscriber*>(self);
      slow.heard.push_back(x);
      HeldCallback::Return(&slow.held);
    };
    return {.enable = {{.vector = callback}, this, 5}};
  }

  std::vector<float> heard;  // on the instance's thread only
  HeldCallback held;
};

// A slow and a fast instance, made in that order, so that the hub hands each reading to the slow
// one first.
struct SlowAndFast {
  SlowAndFast() {
    slow.Send(kSensorGyroscopeEnable, slow_subscriber.Vector());
    fast.Send(kSensorGyroscopeEnable, fast_subscriber.Vector(5));
    Settle(slow);
    Settle(fast);
  }
  ~SlowAndFast() {
    slow_subscriber.held.gate.Add();
    fast.Send(kSensorGyroscopeDisable, {.disable = {&fast_subscriber}});
  }  // and the slow instance's end withdraws its subscriber

  // Reading 0, whose callback the slow subscriber holds, and readings 1 to `count` behind it, each
  // of which the slow instance has had once the fast one has heard it.
  void FeedBehindTheHeldCallback(int count) {
    FeedSensorEvent(kGyro, 0, 0);
    ASSERT_TRUE(slow_subscriber.held.reached.Await());
    for (int i = 1; i <= count; ++i) {
      FeedSensorEvent(kGyro, i, float(i));
      ASSERT_TRUE(fast_subscriber.events.Await(i + 1));
    }
  }

  SlowSubscriber slow_subscriber;
  Subscriber fast_subscriber;
  Instance slow{init_vx_sensor_module()};
  Instance fast{init_vx_sensor_module()};
};

// Else each reading would wait behind the one before it, for as long as the callback takes.
TEST(SensorModule, KeepsTheNewestReadingsOfASensorBehindASlowCallback) {
  const LogRecorder log;
  SlowAndFast hosts;
  constexpr int kFed = 3 * kSensorReadingsKept;
  hosts.FeedBehindTheHeldCallback(kFed);
  hosts.slow_subscriber.held.gate.Add();
  ASSERT_TRUE(hosts.slow_subscriber.held.returned.Await(1 + kSensorReadingsKept));
  hosts.slow.reset();
  std::vector<float> newest = {0};
  for (int i = kFed - kSensorReadingsKept + 1; i <= kFed; ++i) newest.push_back(float(i));
  EXPECT_EQ(hosts.slow_subscriber.heard, newest);
  EXPECT_EQ(log.Count("readings of a sensor wait for their callbacks; the oldest give way"), 1);
}

// Else a withdrawn subscriber would hear every reading that waited behind its slow callback, and
// an end would wait for all of them.
TEST(SensorModule, NoCallbackStartsOnceItsSubscriptionIsWithdrawnOrItsInstanceEnds) {
  for (const bool end : {false, true}) {
    SCOPED_TRACE(end ? "an end" : "a disable");
    const LogRecorder log;
    SlowAndFast hosts;
    hosts.FeedBehindTheHeldCallback(10);
    if (end) {
      std::thread ender([&] { hosts.slow.reset(); });
      EXPECT_TRUE(log.Await("deinit_module: 10 readings wait; they reach nobody"));
      hosts.slow_subscriber.held.gate.Add();
      ender.join();
    } else {
      hosts.slow.Send(kSensorGyroscopeDisable, {.disable = {&hosts.slow_subscriber}});
      hosts.slow_subscriber.held.gate.Add();
      hosts.slow.reset();
    }
    EXPECT_EQ(hosts.slow_subscriber.heard, std::vector<float>{0});
  }
}

// An end from a callback, on the instance's own thread, waits for nothing that the host sends
// meanwhile, and the reading that it began in reaches none of the subscribers after it. The host
// meanwhile subscribes and withdraws on another instance as fast as it can, as its readings are
// delivered.
TEST(SensorModule, AnEndFromACallbackIsPromptWhateverTheHostSends) {
  struct Ender {
    static void End(float, float, float, int64_t, void* self) {
      auto& ender = *static_cast<Ender*>(self);
      if (camera_module_t* module = std::exchange(ender.module, nullptr)) {
        module->deinit_module(module);
      }
      ender.ended.Add();
    }
    camera_module_t* module = init_vx_sensor_module();
    Tally ended;
  } ender;
  // A withdrawn subscriber's callback may still be running as its disable returns: `passing`
  // outlives the instance.
  Subscriber later, steady, passing;
  const Instance other(init_vx_sensor_module());
  sensor_param_t end = {.enable = {{.vector = Ender::End}, &ender, 5}};
  sensor_param_t after = later.Vector(5);
  ASSERT_EQ(ender.module->send_event(ender.module, kSensorGyroscopeEnable, &end), 0);
  ASSERT_EQ(ender.module->send_event(ender.module, kSensorGyroscopeEnable, &after), 0);
  other.Send(kSensorGyroscopeEnable, steady.Vector(5));
  Settle(other);

  std::atomic<bool> flooding = true;
  std::jthread flood([&] {
    while (flooding) {
      other.Send(kSensorGyroscopeEnable, passing.Vector(5));
      other.Send(kSensorGyroscopeDisable, {.disable = {&passing}});
    }
  });
  FeedSensorEvent(kGyro, 1, 1, 2, 3);
  ASSERT_TRUE(ender.ended.Await());
  EXPECT_EQ(camera_module_await_ended(), 0);
  FeedSensorEvent(kGyro, 2, 4, 5, 6);
  EXPECT_TRUE(steady.events.Await(2));
  flooding = false;
  flood.join();
  EXPECT_EQ(later.events.count(), 0);
  other.Send(kSensorGyroscopeDisable, {.disable = {&steady}});
}

// Else the hub would count a subscription that no one can withdraw, and keep its sensor on.
TEST(SensorModule, AnEnableThatItRefusesSubscribesNothing) {
  const LogRecorder quiet;
  for (int nth = 0;; ++nth) {
    SCOPED_TRACE(nth);
    Subscriber refused, witness;
    const Instance instance(init_vx_sensor_module());
    bool taken, struck;
    {
      const ScopedFault fault(Fault::kAllocation, nth, Callers::kThisThread);
      taken = instance.Send(kSensorLightEnable, refused.Scalar());
      struck = fault.struck();
    }
    instance.Send(kSensorLightEnable, witness.Scalar());
    ASSERT_TRUE(AwaitSensor(kLight, true));
    FeedSensorEvent(kLight, nth, 100);
    ASSERT_TRUE(witness.events.Await());
    EXPECT_EQ(refused.events.count(), taken ? 1 : 0);
    instance.Send(kSensorLightDisable, {.disable = {&witness}});
    if (taken) instance.Send(kSensorLightDisable, {.disable = {&refused}});
    EXPECT_TRUE(AwaitSensor(kLight, false));
    if (!struck) break;
    EXPECT_FALSE(taken);
  }
}

// One delivery takes all that wait, so that however many readings come behind a slow callback, one
// event at most waits for the instance's thread; and they are called back in the order that they
// came, whichever sensor each is of.
TEST(WaitingReadings, AsksForOneDeliveryAtATimeAndGivesThemInTheOrderThatTheyCame) {
  WaitingReadings readings;
  const uint32_t sensors[] = {kSensorLight,        kSensorGyroscope, kSensorAccelerometer,
                              kSensorLight,        kSensorProximity, kSensorGyroscope,
                              kSensorAccelerometer};
  for (const bool undelivered : {false, true}) {
    for (int i = 0; i < int(std::size(sensors)); ++i) {
      EXPECT_EQ(readings.Add({sensors[i], i}).deliver, i == 0) << i;
    }
    if (undelivered) {
      readings.Undelivered();  // the next asks again, and the readings still wait
      EXPECT_TRUE(readings.Add({kSensorLight, 7}).deliver);
    }
    for (int i = 0; i < int(std::size(sensors)) + undelivered; ++i) {
      const std::optional<sensor_listener_interface_event_t> reading = readings.TakeOldest();
      ASSERT_TRUE(reading) << i;
      EXPECT_EQ(reading->timestamp_ns, i);
    }
    EXPECT_FALSE(readings.TakeOldest());
  }
  EXPECT_TRUE(readings.Add({kSensorLight, 0}).deliver);
  EXPECT_EQ(readings.Clear(), 1);
}

TEST(SensorModule, ComesAndGoesOnManyThreadsAtOnce) {
  std::vector<std::jthread> hosts;
  for (int i = 0; i < 3; ++i) {
    hosts.emplace_back([] {
      for (int round = 0; round < 20; ++round) {
        Subscriber subscriber;
        camera_module_t* module = init_vx_sensor_module();
        sensor_param_t param = subscriber.Vector(1);
        module->send_event(module, kSensorAccelerometerEnable, &param);
        FeedSensorEvent(android::kSensorAccelerometer, round, 1);
        init_deinit_module_with_lock(module);
      }
    });
  }
  hosts.clear();
  EXPECT_FALSE(StateOfSensor(android::kSensorAccelerometer).enabled);
}

// Only the hub hands an instance its readings, and the last instance out ends the hub.
TEST(SensorModule, AHostCannotFeedAnInstanceReadings) {
  const LogRecorder log;
  Subscriber subscriber;
  {
    const Instance instance(init_vx_sensor_module());
    instance.Send(kSensorGyroscopeEnable, subscriber.Vector(5));
    Settle(instance);
    auto reading = std::make_unique<sensor_listener_interface_event_t>(
        sensor_listener_interface_event_t{kSensorGyroscope, 40, {1, 2, 3}});
    instance.get()->send_event(instance.get(), kSensorListenerData, reading.get());
    FeedSensorEvent(kGyro, 50, 4, 5, 6);
    ASSERT_TRUE(subscriber.events.Await());
    instance.Send(kSensorGyroscopeDisable, {.disable = {&subscriber}});
  }
  EXPECT_EQ(subscriber.values, (std::vector<float>{4, 5, 6, 50}));
  EXPECT_EQ(log.Count("listener_func: exit"), 1);
  EXPECT_EQ(log.Count("send_event: event 104 is the module's own"), 1);
}

TEST(SensorModule, EndsCleanlyWhateverFails) {
  const LogRecorder log;
  Subscriber subscriber;
  for (const Fault kind : {Fault::kAllocation, Fault::kThreadStart}) {
    for (int nth = 0;; ++nth) {
      const ScopedFault fault(kind, nth);
      if (const Instance instance(init_vx_sensor_module()); instance) {
        instance.Send(kSensorLightEnable, subscriber.Scalar());
      }
      ASSERT_FALSE(StateOfSensor(kLight).enabled);
      if (!fault.struck()) break;
    }
  }
}

// Whichever allocation fails as the first hub of a process makes its listener, the next hub hears
// readings. Each fault strikes in a process of its own, where no hub has made the listener yet.
TEST(SensorModule, HearsReadingsAfterAHubFailedToMakeItsListener) {
#ifdef VXCAM_TESTS_EMULATED
  GTEST_SKIP() << "each fault needs a fresh process, which an emulator cannot start";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  enum Outcome { kHeard, kDeaf, kNotStruck };
  const auto fail_then_listen = [](int nth) {
    {
      const ScopedFault fault(Fault::kAllocation, nth);
      { const Instance instance(init_vx_sensor_module()); }
      if (!fault.struck()) return kNotStruck;
    }
    Subscriber subscriber;
    const Instance instance(init_vx_sensor_module());
    instance.Send(kSensorGyroscopeEnable, subscriber.Vector(5));
    if (!AwaitSensor(kGyro, true)) return kDeaf;
    FeedSensorEvent(kGyro, 1, 1, 2, 3);
    const bool heard = subscriber.events.Await();
    instance.Send(kSensorGyroscopeDisable, {.disable = {&subscriber}});
    return heard ? kHeard : kDeaf;
  };
  int outcome = kHeard;
  for (int nth = 0; nth < 100 && outcome != kNotStruck; ++nth) {
    const auto heard = [&](int status) {
      outcome = WIFEXITED(status) ? WEXITSTATUS(status) : kDeaf;
      return outcome != kDeaf;
    };
    EXPECT_EXIT(std::exit(fail_then_listen(nth)), heard, "") << nth;
  }
  EXPECT_EQ(outcome, kNotStruck);
}

// A host may exit with an instance live, which the exit then ends: whatever that end uses must
// outlast the static objects that the exit destroys before it, as those made after the instance.
TEST(SensorLife, LetsTheProcessExitWithAnInstanceLive) {
#ifdef VXCAM_TESTS_EMULATED
  GTEST_SKIP() << "a fresh process, which an emulator cannot start";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto exit_with_a_subscription = [] {
    camera_module_t* module = init_vx_sensor_module();
    sensor_param_t enable = {.enable = {{.vector = [](float, float, float, int64_t, void*) {}}}};
    if (!module || module->send_event(module, kSensorGyroscopeEnable, &enable) != 0 ||
        !AwaitSensor(kGyro, true)) {
      std::_Exit(1);
    }
    std::exit(0);
  };
  EXPECT_EXIT(exit_with_a_subscription(), testing::ExitedWithCode(0), "");
}

TEST(SensorListener, ConvertsEventsAndIgnoresSensorsThatAreNotFitted) {
  const host::SettingOverride fitted("device.sensors", "4");
  sensor_listener_t* listener = sensor_listener_create();
  sensor_listener_enable(listener, kSensorLight, 10);
  sensor_listener_enable(listener, kSensorTypeCount, 10);
  EXPECT_FALSE(StateOfSensor(kLight).enabled);
  sensor_listener_enable(listener, kSensorGyroscope, 10);

  sensor_listener_interface_event_t events[40];
  EXPECT_EQ(sensor_listener_getData(listener, events, 40), 0);
  for (int i = 0; i < 21; ++i) FeedSensorEvent(i < 20 ? kGyro : 2, i, 1, 2, 3);
  ASSERT_EQ(sensor_listener_getData(listener, events, 1), 1);
  ASSERT_EQ(sensor_listener_getData(listener, events, 40), 20);
  EXPECT_EQ(events[18].type, kSensorGyroscope);
  EXPECT_EQ(events[18].timestamp_ns, 19);
  EXPECT_EQ(events[18].values[2], 3);
  EXPECT_GE(events[19].type, kSensorTypeCount);
  sensor_listener_disable(listener, kSensorGyroscope);
  sensor_listener_destroy(listener);
}

// Each listener has a queue of its own, which hears what it has switched on, for as long as it has,
// whatever other listeners there are and whatever they switch on or off.
TEST(SensorListener, EachHearsTheSensorsThatItHasSwitchedOn) {
  const struct {
    const char* name;
    sensor_listener_interface_type_t on, off;  // kSensorTypeCount for none
    int gyroscope_events;                      // of the two fed
  } cases[] = {
      {"hears the gyroscope", kSensorGyroscope, kSensorTypeCount, 2},
      {"hears the gyroscope too, made later", kSensorGyroscope, kSensorTypeCount, 2},
      {"switched the gyroscope off after the first", kSensorGyroscope, kSensorGyroscope, 1},
      {"hears only light", kSensorLight, kSensorTypeCount, 0},
      {"switched nothing on", kSensorTypeCount, kSensorTypeCount, 0},
  };
  std::vector<sensor_listener_t*> listeners;
  for (const auto& listener : cases) {
    listeners.push_back(sensor_listener_create());
    ASSERT_NE(listeners.back(), nullptr);
    sensor_listener_enable(listeners.back(), listener.on, 10);
  }
  FeedSensorEvent(kGyro, 1, 1, 2, 3);
  for (size_t i = 0; i < std::size(cases); ++i) {
    if (cases[i].off != kSensorTypeCount) sensor_listener_disable(listeners[i], cases[i].off);
  }
  FeedSensorEvent(kGyro, 2, 4, 5, 6);
  for (size_t i = 0; i < std::size(cases); ++i) {
    sensor_listener_interface_event_t events[4];
    int heard = 0;
    for (const auto& event : std::span(events, sensor_listener_getData(listeners[i], events, 4)))
      heard += event.type == kSensorGyroscope;
    EXPECT_EQ(heard, cases[i].gyroscope_events) << cases[i].name;
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    if (cases[i].on != kSensorTypeCount) sensor_listener_disable(listeners[i], cases[i].on);
    sensor_listener_destroy(listeners[i]);
  }
}

// A listener that could not get its queue would keep a descriptor of -1 and hear nothing, ever.
TEST(SensorListener, IsMadeWholeOrNotAtAll) {
  const LogRecorder quiet;
  for (int nth = 0;; ++nth) {
    const ScopedFault fault(Fault::kAllocation, nth);
    sensor_listener_t* listener = sensor_listener_create();
    EXPECT_TRUE(!listener || sensor_listener_getFd(listener) >= 0) << nth;
    sensor_listener_destroy(listener);
    if (!fault.struck()) break;
  }
}

TEST(SensorListener, WithoutAServiceHasNoSensors) {
  const LogRecorder log;
  const host::SettingOverride fitted("device.sensors", "unreachable");
  for (sensor_listener_t* listener : {sensor_listener_create(), (sensor_listener_t*)nullptr}) {
    sensor_listener_interface_event_t event;
    sensor_listener_enable(listener, kSensorGyroscope, 10);
    EXPECT_EQ(sensor_listener_getFd(listener), -1);
    EXPECT_EQ(sensor_listener_getData(listener, &event, 1), 0);
    sensor_listener_destroy(listener);
  }
  EXPECT_FALSE(StateOfSensor(kGyro).enabled);
  EXPECT_EQ(log.Count("SensorListener: SensorManager get instance fail"), 1);
}

}  // namespace
}  // namespace vxcam::test
