// Our declarations of what we call in the device's log, property, trace and clock libraries.
#pragma once

#include <atomic>
#include <cstdint>

extern "C" {

int __android_log_print(int priority, const char* tag, const char* format, ...);

int property_get(const char* key, char* value, const char* fallback);

extern std::atomic<bool> atrace_is_ready;
extern uint64_t atrace_enabled_tags;
void atrace_setup();
void atrace_begin_body(const char* name);
void atrace_end_body();

int64_t systemTime(int clock);
}
