// The settings of the simulated device: its properties, and these of our own.
//
//   device.root            the folder that stands for the device's "/"
//   device.memory.mib      its total memory (6144)
//   device.clock.shift.ms  how far its time of day is ahead of ours (0)
//   device.sensors         the types of its sensors as digits ("1458"), or "unreachable"
//
// Each is read from the environment: "device.root" is VXCAM_DEVICE_ROOT.
#pragma once

namespace vxcam::host {

// Null when unset.
const char* FindSetting(const char* key);

// Takes the place of the environment's value for as long as it lives, and unlike setenv may come
// and go while other threads run. Both strings must outlive it; overrides end in reverse order.
class SettingOverride {
 public:
  SettingOverride(const char* key, const char* value);
  SettingOverride(const SettingOverride&) = delete;
  ~SettingOverride();

 private:
  friend const char* FindSetting(const char* key);

  const char* key_;
  const char* value_;
  SettingOverride* older_;
};

}  // namespace vxcam::host
