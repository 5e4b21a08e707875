// The way from an exported object of operations to the state behind it.
#pragma once

#include "platform/log.h"

namespace vxcam {

// How an object type words its complaints.
struct CObjectType {
  const char* log_tag;
  const char* noun;
  const char* null_word;
};

// Null, after a log line in the name of `caller`, when the object or its state is missing.
template <typename State, typename Object>
State* StateOf(const Object* object, const CObjectType& type, const char* caller) {
  if (object && object->state) return static_cast<State*>(object->state);
  Log(LogPriority::kError, type.log_tag, "%s: %s%s is %s", caller, type.noun, object ? "" : "_obj",
      type.null_word);
  return nullptr;
}

}  // namespace vxcam
