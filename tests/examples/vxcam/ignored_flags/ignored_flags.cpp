// Preloaded into vxcam, makes the file system one that reports success as it sets a file's flags
// (as chattr sets them) and keeps none of them, as some do, so that a test sees what vxcam makes
// of a file that it cannot give them.
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>

extern "C" [[gnu::visibility("default")]] int ioctl(int file, unsigned long request, ...) {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  if (request == FS_IOC_SETFLAGS) return 0;
  return int(syscall(SYS_ioctl, file, request, argument));
}
