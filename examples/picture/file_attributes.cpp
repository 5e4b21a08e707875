#include "examples/picture/file_attributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace vxcam {
namespace {

// What a call of the *xattr family gives into a buffer of the size that it asks for, asked again
// where it grew meanwhile; nothing, with errno set, where the call fails.
template <typename Read>
std::optional<std::string> ReadSized(Read read) {
  for (;;) {
    const ssize_t size = read(nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string bytes(static_cast<size_t>(size), '\0');
    const ssize_t got = read(bytes.data(), bytes.size());
    if (got >= 0) return bytes.substr(0, static_cast<size_t>(got));
    if (errno != ERANGE) return std::nullopt;
  }
}

// The names of the extended attributes of `file`, each ended by a zero byte: none where its
// filesystem takes none.
std::optional<std::string> AttributeNames(int file) {
  std::optional<std::string> names =
      ReadSized([file](char* list, size_t size) { return flistxattr(file, list, size); });
  if (!names && errno == ENOTSUP) return std::string();
  return names;
}

std::optional<std::string> AttributeValue(int file, const char* name) {
  return ReadSized(
      [file, name](char* value, size_t size) { return fgetxattr(file, name, value, size); });
}

// Calls `visit` with each of `names`, as AttributeNames gives them, while it returns true; whether
// it did so to the end.
template <typename Visit>
bool EveryName(const std::string& names, Visit visit) {
  for (size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    if (!visit(names.c_str() + at)) return false;
  }
  return true;
}

// The system takes a file's capabilities away when its content changes, as it takes the set-user-ID
// bit, so they are not given to new content either.
constexpr std::string_view kCapabilities = "security.capability";

}  // namespace

bool TakeAttributes(int draft, int old) {
  const std::optional<std::string> kept = AttributeNames(old);
  const std::optional<std::string> made = AttributeNames(draft);
  if (!kept || !made) return false;
  const auto lacks = [&kept](const char* name) {
    return EveryName(*kept, [name](const char* other) { return std::strcmp(name, other) != 0; });
  };
  const auto take_away = [&](const char* name) {
    return (!lacks(name) && name != kCapabilities) || fremovexattr(draft, name) == 0 ||
           errno == ENODATA;
  };
  const auto give = [&](const char* name) {
    if (name == kCapabilities) return true;
    const std::optional<std::string> value = AttributeValue(old, name);
    // One taken away meanwhile is not there to give.
    if (!value) return errno == ENODATA;
    return AttributeValue(draft, name) == value ||
           fsetxattr(draft, name, value->data(), value->size(), 0) == 0;
  };
  return EveryName(*made, take_away) && EveryName(*kept, give);
}

}  // namespace vxcam
