// A device root of the test's own, for as long as it lives: a full battery, empty dump folders, and
// copies of the build's stand-ins. It may be changed at will.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/device_path.h"
#include "platform/host/settings.h"

namespace vxcam::test {

class ScratchDevice {
 public:
  static constexpr char kBattery[] = "/sys/class/power_supply/battery/capacity";

  ScratchDevice() {
    std::filesystem::create_directories(Path("/data/misc/camera"));
    std::filesystem::create_directories(Path("/data/ardebug"));
    std::filesystem::copy(system_, Path("/system"), std::filesystem::copy_options::recursive);
    Write(kBattery, "100\n");
  }
  ~ScratchDevice() { std::filesystem::remove_all(root_); }

  std::filesystem::path Path(const std::string& path) const { return root_ + path; }
  void Remove(const std::string& path) const { std::filesystem::remove_all(Path(path)); }

  void Write(const std::string& path, const std::string& content) const {
    std::filesystem::create_directories(Path(path).parent_path());
    std::ofstream(Path(path), std::ios::binary) << content;
  }

  // Empty when there is no such file.
  std::string Read(const std::string& path) const {
    return (std::ostringstream() << std::ifstream(Path(path), std::ios::binary).rdbuf()).str();
  }

 private:
  static std::string MakeFolder() {
    std::string name = std::filesystem::temp_directory_path() / "vxcam-device-XXXXXX";
    return mkdtemp(name.data());
  }

  const std::filesystem::path system_ = DevicePath("/system").c_str();
  const std::string root_ = MakeFolder();
  const host::SettingOverride override_{"device.root", root_.c_str()};
};

}  // namespace vxcam::test
