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
// the draft is linked under a hidden name of its own only to be renamed at once, and a kill -9 can
// leave it, whole, only between the two. Elsewhere that hidden file is made only as the content is
// written, the folder having been checked beforehand, so a kill -9 as it is written leaves it cut
// short; the handler of the other ending signals removes it. The old file is whole either way.
//
// The draft of a new file is made as any tool makes one, so that the umask or the folder's default
// access list says what it grants; that of a regular file takes the old file's owner, group,
// extended attributes (its access list among them), the flags that chattr sets of how it is kept
// (as +S, +d and +A) and permissions.
class Draft {
 public:
  // The step of a replacement that failed.
  enum class Step {
    kNone,
    kCreate,   // the draft, or a new file under the target's name, could not be made
    kLikeOld,  // the draft could not be given all that the old file has
    kWrite,    // the content could not be written, or flushed, to the draft
    kRename,   // the draft could not be renamed over the old file
    kFlush,    // the draft took the target's name, but its folder could not be flushed to its disk
  };

  Draft() = default;
  ~Draft();
  Draft(const Draft&) = delete;
  Draft& operator=(const Draft&) = delete;

  // Opens the folder of `target`, which names it relative to it, so that the draft's path is never
  // longer than the target's. False, with errno set, where it cannot.
  bool OpenFolder(const std::string& target);
  // Whether the folder lets no name in it be removed or replaced, as one that is append-only or
  // immutable. After OpenFolder.
  bool keeps_names() const { return keeps_names_; }
  // Whether the folder would refuse a draft of this program's renamed over `old`, as a sticky one
  // does over another user's file: a draft made there could then not even be removed, where its
  // file system makes it the server's, as a network one may. After OpenFolder.
  bool RefusesRenameOver(const struct stat& old) const;
  // Makes the draft of `old`, the regular file that the target is, open as `old_file`, or of a new
  // file where `old` is null; `old_file` stays open until Publish has returned. Where the
  // filesystem makes files without a name, the draft is one, given at once all that the old file
  // has; elsewhere the folder is checked to take a named draft, made only as Publish writes it.
  // False where it cannot, with failed() the step and errno why.
  bool Make(const struct stat* old, int old_file);
  // Whether the draft is one without a name. After Make has succeeded.
  bool unnamed() const { return unnamed_ >= 0; }
  // Writes `content` to the draft, flushes it to its disk, and renames it over the target, or
  // gives it the target's name where it makes a new file, and then flushes the folder, where its
  // filesystem lets a folder be flushed, so that the name too is on the disk. A rename or a link
  // that reports a failure is taken as done where the name turns out to hold the draft, as a
  // network filesystem may report one that it retried: the draft's own file, or, where the file
  // system keeps no inode numbers, the draft's name gone and the name's bytes those of `content`.
  // A folder that may not be read is flushed with its whole file system. Once, after Make has
  // succeeded; where it fails, failed() is the step and errno says why, and no draft is left but
  // left_behind()'s or kept()'s. Only where the step is kFlush does the target hold the new
  // content.
  bool Publish(std::span<const uint8_t> content);
  Step failed() const { return failed_; }
  // The name in the folder of a named draft that the folder would not let be removed, or null;
  // left_behind_error() says why.
  const char* left_behind() const { return left_behind_ ? named_.name : nullptr; }
  int left_behind_error() const { return left_behind_; }
  // The name in the folder of the named draft, whole, that a rename reported failed left where the
  // target's name is not known to hold what it held, as where the file system hid the old file
  // first: it may be the one copy of the new content, and is kept. Null where there is none.
  const char* kept() const { return kept_ ? named_.name : nullptr; }

 private:
  bool Fail(Step step);  // false, errno kept
  bool PublishUnnamed(std::span<const uint8_t> content);
  bool PublishNamed(std::span<const uint8_t> content);
  bool RenameOver();
  bool Holds(const char* name) const;
  bool ShowsContent(const char* name) const;
  bool NameAsItWas() const;
  bool FlushFolder() const;
  void RemoveNamed();
  void Close();  // closes what OpenFolder and Make opened, errno kept

  std::string name_;  // the target's name in its folder
  const struct stat* old_ = nullptr;
  int old_file_ = -1;  // the old file, held open by the caller
  bool keeps_names_ = false;
  struct stat folder_ = {};  // of the folder, once open
  int unnamed_ = -1;         // the draft without a name, where the filesystem makes one
  int written_ = -1;         // the named draft's file, held to flush its file system through
  std::span<const uint8_t> content_;  // what Publish writes
  struct stat made_ = {};             // the draft's file, once made
  DraftName named_;  // the folder, open from OpenFolder to Publish, and the name of a named draft
  Step failed_ = Step::kNone;
  int left_behind_ = 0;  // why the named draft could not be removed, where it could not
  bool kept_ = false;
};

// Whether an error of making a folder's draft, naming it, or renaming it over the old file says
// that the old file is to be written in place instead, as a shell's > writes it: the folder may
// not be written (EACCES, or EROFS, where the old file is bound over a name on a read-only
// filesystem), or lets no name in it be made, removed or replaced (EPERM), as a sticky
// folder of another user's file or an append-only one, or the old file has another bound over it
// (EBUSY), as a container's files are.
bool CallsForInPlace(int error);

}  // namespace vxcam
