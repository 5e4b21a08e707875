// Preloaded into vxcam, gives its files the flags (as chattr sets them) of a file system other than
// the one that they are on, so that a test sees what vxcam makes of it. FILE_FLAGS says which:
// - "ignored": a file system that reports success as it sets flags, and keeps none of them;
// - "nocow:INODE:RECORD": one that keeps no copy on write (FS_NOCOW_FL, chattr +C), which the
//   file of inode INODE has; each file given it is written into RECORD, by its inode, as vxcam
//   exits.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMostGiven = 16;

struct Flags {
  bool ignored = false;
  ino_t nocow = 0;  // the inode that has FS_NOCOW_FL from the start, or 0
  const char* record = nullptr;
};

// Read once; getenv and strtoull allocate nothing.
const Flags& Asked() {
  static const Flags asked = []() -> Flags {
    const char* named = std::getenv("FILE_FLAGS");
    if (!named) return {};
    if (std::strcmp(named, "ignored") == 0) return {.ignored = true};
    if (std::strncmp(named, "nocow:", 6) != 0) return {};
    char* end = nullptr;
    const ino_t inode = std::strtoull(named + 6, &end, 10);
    return {.nocow = inode, .record = *end == ':' ? end + 1 : nullptr};
  }();
  return asked;
}

ino_t g_given[kMostGiven] = {};  // the files given FS_NOCOW_FL
int g_given_count = 0;

ino_t InodeOf(int file) {
  struct stat kind;
  return fstat(file, &kind) == 0 ? kind.st_ino : 0;
}

bool HasNoCow(ino_t inode) {
  if (inode == Asked().nocow) return true;
  for (int i = 0; i < g_given_count; ++i) {
    if (g_given[i] == inode) return true;
  }
  return false;
}

[[gnu::destructor]] void WriteRecord() {
  if (!Asked().record) return;
  std::FILE* record = std::fopen(Asked().record, "w");
  if (!record) return;
  for (int i = 0; i < g_given_count; ++i)
    std::fprintf(record, "%llu\n", (unsigned long long)g_given[i]);
  std::fclose(record);
}

}  // namespace

extern "C" [[gnu::visibility("default")]] int ioctl(int file, unsigned long request, ...) {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  const Flags& asked = Asked();
  if (request == FS_IOC_SETFLAGS && asked.ignored) return 0;
  if ((request != FS_IOC_SETFLAGS && request != FS_IOC_GETFLAGS) || asked.nocow == 0)
    return int(syscall(SYS_ioctl, file, request, argument));
  int* flags = static_cast<int*>(argument);
  if (request == FS_IOC_GETFLAGS) {
    const int got = int(syscall(SYS_ioctl, file, request, argument));
    if (got == 0 && HasNoCow(InodeOf(file))) *flags |= FS_NOCOW_FL;
    return got;
  }
  // The file system under it keeps no such flag: it is kept here.
  int real = *flags & ~FS_NOCOW_FL;
  const int set = int(syscall(SYS_ioctl, file, request, &real));
  if (set == 0 && (*flags & FS_NOCOW_FL) && !HasNoCow(InodeOf(file)) && g_given_count < kMostGiven)
    g_given[g_given_count++] = InodeOf(file);
  return set;
}
