#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "examples/picture/save_file.h"

namespace vxcam {
namespace {

using How = OutputFile::How;
using Reason = OutputFile::Reason;

// A folder of its own for each test, removed with what it holds.
class OutputFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "output_file.XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern + "/";
  }
  void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + folder_ + "'").c_str()), 0); }
  std::string In(const std::string& name) const { return folder_ + name; }

  std::string folder_;
};

// Open alone looks at what the path names, and says the plan and why, before anything is written.
TEST_F(OutputFileTest, PlanAndItsReasonFollowFromWhatThePathNames) {
  std::FILE* const old = std::fopen(In("old.jpg").c_str(), "w");
  ASSERT_NE(old, nullptr);
  std::fclose(old);
  ASSERT_EQ(mkfifo(In("fifo").c_str(), 0600), 0);
  const int fifo_reader = open(In("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  int pipe_ends[2];
  ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
  // A file that was removed, open here, has no name to replace: a link to it is written through.
  const int removed = open(In("removed").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(removed, 0);
  ASSERT_EQ(unlink(In("removed").c_str()), 0);
  ASSERT_EQ(symlink(("/proc/self/fd/" + std::to_string(removed)).c_str(), In("gone.jpg").c_str()),
            0);
  ASSERT_EQ(symlink("old.jpg", In("link.jpg").c_str()), 0);

  const struct {
    std::string path;
    How how;
    Reason reason;
  } cases[] = {
      {In("new.jpg"), How::kReplace, Reason::kDraftFits},
      {In("old.jpg"), How::kReplace, Reason::kDraftFits},
      {In("link.jpg"), How::kReplace, Reason::kDraftFits},
      {In("fifo"), How::kInPlace, Reason::kNotRegular},
      {"/dev/null", How::kInPlace, Reason::kNotRegular},
      {In("gone.jpg"), How::kInPlace, Reason::kNoName},
      {"/dev/fd/" + std::to_string(pipe_ends[1]), How::kStream, Reason::kDescriptor},
      {"/proc/self/fd/" + std::to_string(removed), How::kStream, Reason::kDescriptor},
  };
  for (const auto& [path, how, reason] : cases) {
    SCOPED_TRACE(path);
    OutputFile output;
    std::string error;
    const OutputFile::Plan plan = output.Open(path, &error);
    EXPECT_EQ(plan.how, how) << error;
    EXPECT_EQ(plan.reason, reason);
  }
  // Nothing named is made before Write, not even the new file.
  EXPECT_EQ(access(In("new.jpg").c_str(), F_OK), -1);
  // The link to a regular file is written through, and stays a link.
  OutputFile through;
  ASSERT_TRUE(through.Open(In("link.jpg")));
  ASSERT_EQ(through.Write({reinterpret_cast<const uint8_t*>("new"), 3}),
            OutputFile::Result::kWritten);
  struct stat link;
  ASSERT_EQ(lstat(In("link.jpg").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  struct stat target;
  ASSERT_EQ(stat(In("old.jpg").c_str(), &target), 0);
  EXPECT_EQ(target.st_size, 3);
  for (const int descriptor : {fifo_reader, pipe_ends[0], pipe_ends[1], removed}) close(descriptor);
}

// A refusal names the step, and no plan is left to write by.
TEST_F(OutputFileTest, RefusalNamesTheStepThatFailed) {
  ASSERT_EQ(symlink("nothing.jpg", In("dangling.jpg").c_str()), 0);
  ASSERT_EQ(mkdir(In("folder.jpg").c_str(), 0700), 0);
  int pipe_ends[2];
  ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
  const std::string reading = "/dev/fd/" + std::to_string(pipe_ends[0]);
  const struct {
    std::string path, said;
  } cases[] = {
      {In("dangling.jpg"), "cannot write " + In("dangling.jpg") + ": it is a link to nothing"},
      {In("folder.jpg"), "cannot open " + In("folder.jpg") + ": Is a directory"},
      {In("none/new.jpg"), "cannot create " + In("none/new.jpg") + ": No such file or directory"},
      {reading, "cannot write " + reading + ": Bad file descriptor"},
      {"/proc/self/comm",
       "cannot write /proc/self/comm: it is a file of the kernel's, which keeps no picture"},
  };
  for (const auto& [path, said] : cases) {
    SCOPED_TRACE(path);
    OutputFile output;
    std::string error;
    EXPECT_FALSE(output.Open(path, &error));
    EXPECT_EQ(error, said);
    EXPECT_EQ(output.Write({reinterpret_cast<const uint8_t*>("x"), 1}),
              OutputFile::Result::kUntouched);
  }
  EXPECT_EQ(access(In("nothing.jpg").c_str(), F_OK), -1);
  for (const int descriptor : pipe_ends) close(descriptor);
}

// A stream is written where it stood at Open, though what reads through the same open file, as an
// input read through standard input of <>, has moved it since.
TEST_F(OutputFileTest, StreamIsWrittenWhereItStoodAtOpen) {
  const int both = open(In("both").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(both, 0);
  ASSERT_EQ(write(both, "old content", 11), 11);
  ASSERT_EQ(lseek(both, 4, SEEK_SET), 4);
  OutputFile output;
  ASSERT_TRUE(output.OpenStream(both));
  char read_past[7];
  ASSERT_EQ(read(both, read_past, sizeof read_past), 7);
  ASSERT_EQ(output.Write({reinterpret_cast<const uint8_t*>("NEW"), 3}),
            OutputFile::Result::kWritten);
  char held[12] = {};
  ASSERT_EQ(pread(both, held, sizeof held, 0), 11);
  EXPECT_STREQ(held, "old NEWtent");
  close(both);
}

}  // namespace
}  // namespace vxcam
