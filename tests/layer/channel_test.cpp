// File and argument channels, in process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "RunProgram.h"
#include "textio/IOResult.h"
#include "textio/ProgramArgs.h"
#include "textio/Runtime.h"
#include "textio/SeqFile.h"
#include "textio/TextIO.h"

namespace {

using IOResult::ReadResult;

// Each test gets a new fixture object, with its own temporary directory and a channel not yet
// opened. Since res begins as otherProblem, which no test expects, an OpenRead that forgot to set
// it would be noticed.
class FileChannel : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/korvel-channel-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // This runs for tests whose open failed as well, so Close has to accept a channel that is not
    // open.
    SeqFile::Close(cid);
    std::filesystem::remove_all(dir);
  }
  // The stream is a temporary that closes at the end of its statement, so the content is in the
  // file before the path is returned. A second call in the same test overwrites the same file.
  std::string Fixture(const std::string& content) {
    std::string path = dir + "/f";
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  void Open(const std::string& content) {
    SeqFile::OpenRead(cid, Fixture(content), SeqFile::read, res);
    // A fatal assertion in a helper returns from the helper only; the calling test is marked
    // failed but carries on.
    ASSERT_EQ(res, SeqFile::opened);
  }

  std::string dir;
  ChanId cid;
  SeqFile::OpenResults res = SeqFile::otherProblem;
};

TEST_F(FileChannel, ReadCharReportsTheMarkAndLeavesItUntilSkipLine) {
  Open("a\n\nb");
  char ch = '?';
  TextIO::ReadChar(cid, ch);
  EXPECT_EQ(ch, 'a');
  EXPECT_EQ(ReadResult(cid), IOResult::allRight);
  // The second round meets the same mark again, which shows that ReadChar does not consume it.
  for (int twice = 0; twice < 2; ++twice) {
    TextIO::ReadChar(cid, ch);
    EXPECT_EQ(ch, '\n');
    EXPECT_EQ(ReadResult(cid), IOResult::endOfLine);
    EXPECT_EQ(ReadResult(cid), IOResult::endOfLine);  // asking again changes nothing
  }
  TextIO::SkipLine(cid);
  TextIO::ReadChar(cid, ch);
  EXPECT_EQ(ReadResult(cid), IOResult::endOfLine);  // the empty line
  TextIO::SkipLine(cid);
  TextIO::ReadChar(cid, ch);
  EXPECT_EQ(ch, 'b');
  // The last line has no mark, so what follows 'b' is endOfInput and not endOfLine.
  TextIO::ReadChar(cid, ch);
  EXPECT_EQ(ReadResult(cid), IOResult::endOfInput);
  TextIO::ReadChar(cid, ch);
  EXPECT_EQ(ReadResult(cid), IOResult::endOfInput);
}

TEST_F(FileChannel, ReadRestLineKeepsTheCapacityAndPassesOverTheRest) {
  Open("abcdefgh\n\nxy");
  char s[4];
  TextIO::ReadRestLine(cid, s);
  EXPECT_EQ(std::string(s, 4), "abcd");  // full: no NUL
  EXPECT_EQ(ReadResult(cid), IOResult::allRight);
  char ch;
  TextIO::ReadChar(cid, ch);
  EXPECT_EQ(ReadResult(cid), IOResult::endOfLine);  // the mark stays
  TextIO::SkipLine(cid);
  // The empty line and the end of input both give an empty string; only the read result tells them
  // apart.
  TextIO::ReadRestLine(cid, s);
  EXPECT_STREQ(s, "");
  EXPECT_EQ(ReadResult(cid), IOResult::endOfLine);
  TextIO::SkipLine(cid);
  TextIO::ReadRestLine(cid, s);
  EXPECT_STREQ(s, "xy");
  EXPECT_EQ(ReadResult(cid), IOResult::allRight);
  TextIO::SkipLine(cid);
  TextIO::ReadRestLine(cid, s);
  EXPECT_STREQ(s, "");
  EXPECT_EQ(ReadResult(cid), IOResult::endOfInput);
}

TEST_F(FileChannel, LinesLongerThanTheChannelBufferAreReadWhole) {
  std::string line(300000, 'x');
  // A different last character makes a lost or shifted tail show up in the comparison.
  line[299999] = 'y';
  Open(line + "\nz");
  // Static, to keep 300000 bytes off the stack. The line fills it exactly, so there is no NUL and
  // the comparison passes the size.
  static char s[300000];
  TextIO::ReadRestLine(cid, s);
  EXPECT_EQ(std::string(s, sizeof s), line);
  TextIO::SkipLine(cid);
  char ch;
  TextIO::ReadChar(cid, ch);
  EXPECT_EQ(ch, 'z');
}

TEST_F(FileChannel, ReadTokenSkipsBlanksAndStopsAtBlankOrMark) {
  Open("  alpha beta\tgamma\n  \nlongtoken");
  char s[5];
  auto token = [&] {
    TextIO::ReadToken(cid, s);
    // "alpha" fills all five characters without a NUL, so the length has to be bounded by the
    // array.
    return std::string(s, strnlen(s, sizeof s));
  };
  EXPECT_EQ(token(), "alpha");
  EXPECT_EQ(token(), "beta");
  EXPECT_EQ(token(), "gamma");
  // ReadToken does not cross the mark to look for a token on the next line; SkipLine has to be
  // called first.
  EXPECT_EQ(token(), "");
  EXPECT_EQ(ReadResult(cid), IOResult::endOfLine);
  TextIO::SkipLine(cid);
  EXPECT_EQ(token(), "");
  TextIO::SkipLine(cid);
  // Only "longt" fits. The remaining "oken" is passed over and not returned as the next token.
  EXPECT_EQ(token(), "longt");
  EXPECT_EQ(token(), "");
  EXPECT_EQ(ReadResult(cid), IOResult::endOfInput);
}

TEST_F(FileChannel, OpenResults) {
  std::filesystem::create_directory(dir + "/sub");
  std::filesystem::create_symlink(dir + "/nowhere", dir + "/dangling");
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);  // opening it must not wait for a writer
  // The rows are built before the loop, so the fixture file exists for all of them, and the
  // badFlags row can fail only through its flags. The name with a NUL inside is given its length,
  // 3, because a plain literal would end at "a".
  struct Row {
    std::string name;
    SeqFile::FlagSet flags;
    SeqFile::OpenResults expected;
  } rows[] = {
      {Fixture("x"), SeqFile::read, SeqFile::opened},
      {dir + "/missing", SeqFile::read, SeqFile::noSuchFile},
      {dir + "/missing/below", SeqFile::read, SeqFile::noSuchFile},
      {dir + "/dangling", SeqFile::read, SeqFile::noSuchFile},
      {dir + "/sub", SeqFile::read, SeqFile::notATextFile},
      {dir + "/fifo", SeqFile::read, SeqFile::notATextFile},
      {"", SeqFile::read, SeqFile::badName},
      {std::string("a\0b", 3), SeqFile::read, SeqFile::badName},
      {Fixture("x"), SeqFile::read | 2, SeqFile::badFlags},
  };
  for (const Row& row : rows) {
    ChanId c;
    SeqFile::OpenResults r = SeqFile::otherProblem;
    SeqFile::OpenRead(c, row.name, row.flags, r);
    EXPECT_EQ(r, row.expected) << row.name;
    EXPECT_EQ(c.IsOpen(), r == SeqFile::opened) << row.name;
    SeqFile::Close(c);
    SeqFile::Close(c);  // a second close does nothing
  }
}

// Once met, the end stays: what is added to the file afterwards is not read.
TEST_F(FileChannel, AChannelStaysAtItsEnd) {
  Open("a");
  char ch;
  TextIO::ReadChar(cid, ch);
  TextIO::ReadChar(cid, ch);
  EXPECT_EQ(ReadResult(cid), IOResult::endOfInput);
  // The file now really holds more, so a channel that asked the system again would return 'm'.
  std::ofstream(dir + "/f", std::ios::binary | std::ios::app) << "more\n";
  TextIO::ReadChar(cid, ch);
  EXPECT_EQ(ReadResult(cid), IOResult::endOfInput);
  EXPECT_EQ(ch, '\0');
  char s[8];
  TextIO::ReadRestLine(cid, s);
  EXPECT_EQ(ReadResult(cid), IOResult::endOfInput);
  TextIO::SkipLine(cid);
  EXPECT_EQ(ReadResult(cid), IOResult::endOfInput);
}

// A file whose read may have to wait (under /proc, on FUSE) is read as any
// program reads it, not failed with EAGAIN.
TEST_F(FileChannel, AnOpenedFileIsReadBlocking) {
  Open("x");
  EXPECT_EQ(fcntl(cid->fd, F_GETFL) & O_NONBLOCK, 0);
}

// Learning that a name is a pipe must not open it: that would let through a
// writer waiting for a reader, to be killed by SIGPIPE once the open closes.
TEST_F(FileChannel, APipeIsNotOpenedToLearnItsType) {
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    // An ignored SIGPIPE would be inherited through fork, and the writer would then survive the
    // very event this test looks for.
    signal(SIGPIPE, SIG_DFL);
    int fd = open(fifo.c_str(), O_WRONLY);  // waits for a reader
    _exit(fd >= 0 && write(fd, "x", 1) == 1 ? 0 : 1);
  }
  // The writer must already be blocked in its open; otherwise OpenRead could finish before it
  // arrives, and the test would prove nothing.
  ASSERT_TRUE(testing_support::WaitUntilAsleep(writer));
  SeqFile::OpenRead(cid, fifo, SeqFile::read, res);
  EXPECT_EQ(res, SeqFile::notATextFile);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a writer let through is gone by then
  // With WNOHANG, 0 means that the child has not ended, so it is still waiting for a reader.
  EXPECT_EQ(waitpid(writer, nullptr, WNOHANG), 0) << "the writer was let through";

  // A non-blocking open for reading succeeds at once on a pipe. It stays open until the writer has
  // been waited for, since closing it earlier could kill the writer with SIGPIPE.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // now let it through
  int status = -1;
  waitpid(writer, &status, 0);
  close(reader);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(FileChannel, ClosingAFailedOpenDoesNothingAndReadingItIsAnError) {
  SeqFile::OpenRead(cid, dir + "/missing", SeqFile::read, res);
  EXPECT_EQ(res, SeqFile::noSuchFile);
  SeqFile::Close(cid);
  char ch;
  EXPECT_THROW(TextIO::ReadChar(cid, ch), Runtime::Error);
}

TEST_F(FileChannel, EveryOpenGetsItsOwnChannelUntilNoneIsLeft) {
  std::string path = Fixture("x");
  ChanId channels[20];
  int opened = 0;
  for (ChanId& c : channels) {
    SeqFile::OpenRead(c, path, SeqFile::read, res);
    if (res == SeqFile::opened) ++opened;
  }
  // res holds the outcome of the last of the 20 opens, which has to be a refusal.
  EXPECT_EQ(res, SeqFile::tooManyOpen);
  EXPECT_GE(opened, 8);
  for (ChanId& c : channels) SeqFile::Close(c);
  // Succeeds only if the closes above gave channels back.
  SeqFile::OpenRead(cid, path, SeqFile::read, res);
  EXPECT_EQ(res, SeqFile::opened);
}

// The count of 4 includes the program name, which is never presented. A bar after each token makes
// the empty argument visible as "||", and " beta" is missing from the result because NextArg drops
// what is left of an argument.
TEST(ArgumentChannel, PresentsTheArgumentsAfterTheProgramName) {
  char program[] = "prog", a[] = "  alpha beta", b[] = "", c[] = "abcdefghij";
  char* argv[] = {program, a, b, c, nullptr};
  ProgramArgs::Attach(4, argv);
  char token[6];
  std::string seen;
  ChanId args = ProgramArgs::ArgChan();
  while (ProgramArgs::IsArgPresent()) {
    TextIO::ReadToken(args, token);
    seen += std::string(token, strnlen(token, sizeof token)) + "|";
    ProgramArgs::NextArg();
  }
  EXPECT_EQ(seen, "alpha||abcdef|");  // at most the token buffer's 6 characters
  ProgramArgs::NextArg();  // past the end stays there
  EXPECT_FALSE(ProgramArgs::IsArgPresent());
}

}  // namespace
