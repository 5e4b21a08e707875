#include "platform/host/settings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace vxcam::host {
namespace {

std::mutex g_mutex;
SettingOverride* g_newest = nullptr;

const char* FindInEnvironment(const char* key) {
  char name[128];
  std::snprintf(name, sizeof(name), "VXCAM_%s", key);
  for (char* c = name; *c; ++c) *c = *c == '.' ? '_' : char(std::toupper((unsigned char)*c));
  return std::getenv(name);
}

}  // namespace

const char* FindSetting(const char* key) {
  const std::lock_guard lock(g_mutex);
  for (const SettingOverride* setting = g_newest; setting; setting = setting->older_) {
    if (std::strcmp(setting->key_, key) == 0) return setting->value_;
  }
  return FindInEnvironment(key);
}

SettingOverride::SettingOverride(const char* key, const char* value) : key_(key), value_(value) {
  const std::lock_guard lock(g_mutex);
  older_ = std::exchange(g_newest, this);
}

SettingOverride::~SettingOverride() {
  const std::lock_guard lock(g_mutex);
  g_newest = older_;
}

}  // namespace vxcam::host
