#include "examples/picture/save_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace vxcam {
namespace {

// Writes all of `content` to `file`, and closes it. When it cannot, errno says why.
bool WriteAndClose(std::FILE* file, std::span<const uint8_t> content) {
  const bool written =
      std::fwrite(content.data(), 1, content.size(), file) == content.size() && !std::fflush(file);
  const int cause = errno;
  if (std::fclose(file) != 0) return false;
  errno = cause;
  return written;
}

// The permissions that open() gives a new file asked for with 0666: those that the umask leaves.
// The umask is read where the system shows it, since setting it to learn it would change it for a
// moment for every thread; nothing is returned where it cannot be read.
std::optional<mode_t> NewFileMode() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return std::nullopt;
  std::optional<mode_t> mode;
  char line[256];
  unsigned mask = 0;
  while (!mode && std::fgets(line, sizeof(line), status)) {
    if (std::sscanf(line, "Umask: %o", &mask) == 1) mode = 0666 & ~mode_t(mask);
  }
  std::fclose(status);
  return mode;
}

// Writes `content` to a new file beside `target` and renames it over `target`, which is a regular
// file of permissions `mode`, or none. The draft's name is short, so that any name that `target`
// may have leaves room for it, and hidden. When it cannot, errno says why, and the draft is gone.
bool Replace(std::span<const uint8_t> content, const std::string& target,
             std::optional<mode_t> mode) {
  std::string draft = target.substr(0, target.rfind('/') + 1) + ".vxcam.XXXXXX";
  const int descriptor = mkstemp(draft.data());
  if (descriptor < 0) return false;
  if (!mode) mode = NewFileMode();  // else it keeps 0600, the most private
  std::FILE* file = mode && fchmod(descriptor, *mode) != 0 ? nullptr : fdopen(descriptor, "wb");
  if (!file) close(descriptor);
  if (file && WriteAndClose(file, content) && std::rename(draft.c_str(), target.c_str()) == 0)
    return true;
  const int cause = errno;
  unlink(draft.c_str());
  errno = cause;
  return false;
}

}  // namespace

bool SaveFile(std::span<const uint8_t> content, const std::string& path, std::string* error) {
  const auto fail = [error](const char* reason) {
    if (error) *error = reason;
    return false;
  };
  std::string target = path;
  struct stat kind;
  if (lstat(path.c_str(), &kind) == 0 && S_ISLNK(kind.st_mode)) {
    // What a link to nothing should make of its name is a guess, so it is not written through.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return fail(errno == ENOENT ? "it is a link to nothing" : std::strerror(errno));
    target = resolved;
    std::free(resolved);
  }
  bool saved = false;
  if (stat(target.c_str(), &kind) != 0) {
    saved = Replace(content, target, std::nullopt);
  } else if (S_ISREG(kind.st_mode)) {
    saved = Replace(content, target, kind.st_mode & 0777);
  } else {
    std::FILE* file = std::fopen(target.c_str(), "wb");
    saved = file && WriteAndClose(file, content);
  }
  return saved || fail(std::strerror(errno));
}

}  // namespace vxcam
