// The draft of an output file: its new content, made beside it and given its name only once whole.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <span>
#include <string>

#include "examples/picture/ending_signals.h"

namespace vxcam {

// A file's new content, made in its folder and renamed over it once it is whole, so that a hard
// link to the old file keeps the old content. Where the filesystem makes files without a name
// (O_TMPFILE), and /proc shows them, nothing named lies in the folder until the content is whole:
// the draft is linked under a hidden name of its own only to be renamed at once, and a kill can
// leave it, whole, only between the two. Elsewhere that hidden file is made only as the content is
// written, the folder having been checked beforehand, so a kill as it is written leaves it cut
// short. The old file is whole either way.
//
// The draft of a new file is made as any tool makes one, so that the umask or the folder's default
// access list says what it grants; that of a regular file takes the old file's owner, group,
// extended attributes (its access list among them), the flags that chattr sets of how it is kept
// (as +S, +d and +A) and permissions.
class Draft {
 public:
  enum class Made {
    kReady,
    kFailed,  // errno says why
    // The file is to be written in place, for one of the reasons that CallsForInPlace and Prepare
    // give; a new one is then made as a shell's > makes it.
    kWriteInPlace,
  };

  Draft() = default;
  ~Draft();
  Draft(const Draft&) = delete;
  Draft& operator=(const Draft&) = delete;

  // Readies the draft of `target`. `old` is the regular file that `target` is, open as `old_file`,
  // or null where there is none; `old_file` stays open until Publish has returned.
  Made Prepare(const std::string& target, const struct stat* old, int old_file);
  // Writes `content` to the draft and renames it over the target: kReady where it did. Once, after
  // Prepare gave kReady; whatever it returns, no draft is left.
  Made Publish(std::span<const uint8_t> content);

 private:
  Made PublishUnnamed(std::span<const uint8_t> content);
  Made PublishNamed(std::span<const uint8_t> content);
  void Close();  // closes what Prepare opened, errno kept

  std::string name_;  // the target's name in its folder
  bool replacing_ = false;
  bool keeps_names_ = false;  // the folder lets no name in it be removed or replaced
  struct stat old_ = {};
  int old_file_ = -1;  // the old file, held open by the caller
  int unnamed_ = -1;   // the draft without a name, where the filesystem makes one
  DraftName named_;    // the folder, open from Prepare to Publish, and the name of a named draft
};

// Whether an error of opening a folder's draft, naming it, or renaming it over the old file says
// that the old file is to be written in place instead, as a shell's > writes it: the folder may
// not be written (EACCES), or lets no name in it be made, removed or replaced (EPERM), as a sticky
// folder of another user's file or an append-only one, or the old file has another bound over it
// (EBUSY), as a container's files are. The one rule for every step of a replacement.
bool CallsForInPlace(int error);

}  // namespace vxcam
