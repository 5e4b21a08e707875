// Preloaded into vxcam, makes calls that did what they were asked report that they failed, as a
// network file system may report a rename or a link that it retried, a write that it took, or a
// write-back that failed only as the file is flushed or closed; or makes them report success
// without doing anything, as a file system that cannot cut a file may report the cut done.
// FALSE_REPORT names the call and the error that it then reports, as "renameat:ENOENT", or 0 for a
// success reported of a call not made, as "ftruncate:0"; the call is one of renameat, linkat,
// fsync, fdatasync, syncfs, close, write and ftruncate. A write reported failed leaves the
// descriptor where it stood, as the kernel leaves it after any failed write, though the bytes are
// in the file. Where FALSE_REPORT_FILE is set, only a call on a descriptor whose file's path ends
// with it reports falsely; every renameat or linkat does. FALSE_REPORT_HIDES=1 has a renameat that
// reports a failure first move the file that it would replace to the name with ".hidden" after it,
// and then not make the rename, as a user-space file system may hide an open file that is to be
// replaced, and fail after. FALSE_REPORT_INODES=changing gives every
// stat a new inode number, as a user-space file system that passes on no server's numbers may.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct FalseReport {
  char call[16] = "";
  int error = 0;
  bool undone = false;  // success is reported, and the call not made
};

// Read once; getenv allocates nothing.
const FalseReport& Chosen() {
  static const FalseReport chosen = [] {
    FalseReport report;
    const char* named = std::getenv("FALSE_REPORT");
    const char* colon = named ? std::strchr(named, ':') : nullptr;
    if (!colon || size_t(colon - named) >= sizeof report.call) return report;
    std::memcpy(report.call, named, size_t(colon - named));
    constexpr struct {
      const char* name;
      int error;
    } kErrors[] = {{"EIO", EIO},       {"ENOENT", ENOENT}, {"ESTALE", ESTALE},
                   {"EEXIST", EEXIST}, {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT},
                   {"EPERM", EPERM},   {"EINVAL", EINVAL}, {"EROFS", EROFS}};
    for (const auto& [name, error] : kErrors) {
      if (std::strcmp(colon + 1, name) == 0) report.error = error;
    }
    report.undone = std::strcmp(colon + 1, "0") == 0;
    return report;
  }();
  return chosen;
}

// Whether the call `call`, on `descriptor` (or -1 for none), is to report a failure.
bool Reports(const char* call, int descriptor) {
  const FalseReport& chosen = Chosen();
  if ((chosen.error == 0 && !chosen.undone) || std::strcmp(chosen.call, call) != 0) return false;
  const char* file = std::getenv("FALSE_REPORT_FILE");
  if (descriptor < 0 || !file) return true;
  char link[32], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  const ssize_t length = readlink(link, path, sizeof path - 1);
  if (length < 0) return false;
  path[length] = '\0';
  const size_t wanted = std::strlen(file);
  return size_t(length) >= wanted && std::strcmp(path + length - wanted, file) == 0;
}

// Makes the call through `real`, and where it succeeded and is chosen, reports the chosen error
// instead; or, where it is chosen to be undone, reports success without making it.
template <typename Call, typename... Arguments>
auto Misreported(Call real, const char* name, int descriptor, Arguments... arguments) {
  const bool reports = Reports(name, descriptor);
  if (reports && Chosen().undone) return decltype(real(arguments...))(0);
  const auto done = real(arguments...);
  if (done < 0 || !reports) return done;
  errno = Chosen().error;
  return decltype(done)(-1);
}

// The call of the system's library that `name` names, looked up once for each.
#define REAL(name)                                                                       \
  [] {                                                                                   \
    static const auto real = reinterpret_cast<decltype(&name)>(dlsym(RTLD_NEXT, #name)); \
    return real;                                                                         \
  }()

// A new inode number for each stat, where FALSE_REPORT_INODES asks for that.
void Renumber(int done, struct stat* file) {
  static const bool changing = [] {
    const char* inodes = std::getenv("FALSE_REPORT_INODES");
    return inodes && std::strcmp(inodes, "changing") == 0;
  }();
  static std::atomic<ino_t> next = 1;
  if (done == 0 && changing) file->st_ino = (ino_t(1) << 40) + next.fetch_add(1);
}

}  // namespace

extern "C" {
[[gnu::visibility("default")]] int stat(const char* path, struct stat* file) {
  const int done = REAL(stat)(path, file);
  Renumber(done, file);
  return done;
}
[[gnu::visibility("default")]] int lstat(const char* path, struct stat* file) {
  const int done = REAL(lstat)(path, file);
  Renumber(done, file);
  return done;
}
[[gnu::visibility("default")]] int fstat(int descriptor, struct stat* file) {
  const int done = REAL(fstat)(descriptor, file);
  Renumber(done, file);
  return done;
}
[[gnu::visibility("default")]] int fstatat(int folder, const char* path, struct stat* file,
                                           int flags) {
  const int done = REAL(fstatat)(folder, path, file, flags);
  Renumber(done, file);
  return done;
}
[[gnu::visibility("default")]] int renameat(int from_folder, const char* from, int to_folder,
                                            const char* to) {
  const char* hides = std::getenv("FALSE_REPORT_HIDES");
  if (hides && std::strcmp(hides, "1") == 0 && Reports("renameat", -1)) {
    char hidden[4096];
    std::snprintf(hidden, sizeof hidden, "%s.hidden", to);
    REAL(renameat)(to_folder, to, to_folder, hidden);
    errno = Chosen().error;
    return -1;
  }
  return Misreported(REAL(renameat), "renameat", -1, from_folder, from, to_folder, to);
}
[[gnu::visibility("default")]] int linkat(int from_folder, const char* from, int to_folder,
                                          const char* to, int flags) {
  return Misreported(REAL(linkat), "linkat", -1, from_folder, from, to_folder, to, flags);
}
[[gnu::visibility("default")]] int fsync(int descriptor) {
  return Misreported(REAL(fsync), "fsync", descriptor, descriptor);
}
[[gnu::visibility("default")]] int fdatasync(int descriptor) {
  return Misreported(REAL(fdatasync), "fdatasync", descriptor, descriptor);
}
[[gnu::visibility("default")]] int close(int descriptor) {
  return Misreported(REAL(close), "close", descriptor, descriptor);
}
[[gnu::visibility("default")]] int syncfs(int descriptor) {
  return Misreported(REAL(syncfs), "syncfs", descriptor, descriptor);
}
[[gnu::visibility("default")]] ssize_t write(int descriptor, const void* bytes, size_t size) {
  const bool appends = fcntl(descriptor, F_GETFL) & O_APPEND;
  const off_t stood = appends ? -1 : lseek(descriptor, 0, SEEK_CUR);
  const ssize_t written = Misreported(REAL(write), "write", descriptor, descriptor, bytes, size);
  if (written < 0 && stood >= 0) {
    const int error = errno;
    lseek(descriptor, stood, SEEK_SET);
    errno = error;
  }
  return written;
}
[[gnu::visibility("default")]] int ftruncate(int descriptor, off_t size) {
  return Misreported(REAL(ftruncate), "ftruncate", descriptor, descriptor, size);
}
}
