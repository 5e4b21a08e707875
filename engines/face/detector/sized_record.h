// Reading a caller's record that begins with its own size and may end before its last field.
#pragma once

#include <cstddef>

namespace vxcam::face {

template <typename Record, typename Field>
bool Covers(const Record* record, Field Record::*field) {
  static constexpr Record kModel = {};
  const auto* const begin = reinterpret_cast<const std::byte*>(&kModel);
  const auto* const end = reinterpret_cast<const std::byte*>(&(kModel.*field) + 1);
  return record->size >= size_t(end - begin);
}

// Leaves `value` alone when the record ends too early.
template <typename Record, typename Field, typename Value>
bool ReadIfCovered(const Record* record, Field Record::*field, Value& value) {
  if (!Covers(record, field)) return false;
  value = Value(record->*field);
  return true;
}

}  // namespace vxcam::face
