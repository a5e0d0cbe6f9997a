/*
 * Points standard output or standard input at a file in memory while a callback runs, so that
 * console code can be tested within one process. Both functions share a helper that swaps the
 * descriptor and puts it back, even when the callback throws. Output is flushed and read back
 * before the swap is undone.
 */
#include "console_capture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

#include "textio/Channel.h"
#include "textio/ConsoleOutput.h"

namespace {

// Puts a memory file holding `content` on descriptor `fd` while `run` runs.
void WithMemoryFile(int fd, const std::string& content, const std::function<void(int file)>& run) {
  int file = memfd_create("console", 0);
  if (file < 0) throw std::runtime_error("memfd_create");
  if (write(file, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
    throw std::runtime_error("write");
  // Writing left the offset at the end; without the rewind, a reader would meet the end of input
  // at once.
  lseek(file, 0, SEEK_SET);
  int saved = dup(fd);
  dup2(file, fd);
  try {
    run(file);
  } catch (...) {
    dup2(saved, fd);
    close(saved);
    close(file);
    throw;
  }
  dup2(saved, fd);
  close(saved);
  close(file);
}

}  // namespace

std::string CaptureOutput(const std::function<void()>& write) {
  std::string captured;
  WithMemoryFile(STDOUT_FILENO, "", [&](int file) {
    write();
    // Text still buffered would otherwise go to the real standard output later.
    ConsoleOutput::Flush();
    off_t size = lseek(file, 0, SEEK_END);
    captured.resize(static_cast<std::size_t>(size));
    if (pread(file, captured.data(), captured.size(), 0) != size) throw std::runtime_error("pread");
  });
  return captured;
}

void WithInput(const std::string& input, const std::function<void()>& read) {
  WithMemoryFile(STDIN_FILENO, input, [&](int) {
    Channel& c = Channels::console;
    c.cur = c.mark = c.end = c.buffer;  // forget what an earlier test left buffered, and the end it met
    read();
  });
}
