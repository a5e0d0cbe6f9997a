/*
 * Cuts a byte stream into protocol messages and writes messages out in the same form. Fill appends
 * what a read brings to `buffer_`, HasWhole judges whether its front can be handed out, and Next
 * takes that front off, be it a body or an unreadable header. Bytes past the first message stay in
 * `buffer_` for the next call, and Ready and Next go by the same test.
 */
#include "dap/Framing.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>

namespace Dap {
namespace {

constexpr std::string_view separator = "\r\n\r\n";

// The body's length from a header, or npos when it names none that fits.
std::size_t ContentLength(std::string_view header) {
  std::size_t length = std::string::npos;
  while (!header.empty()) {
    std::size_t end = header.find("\r\n");
    std::string_view line = header.substr(0, end);
    constexpr std::string_view name = "Content-Length:";
    if (line.size() > name.size() && line.substr(0, name.size()) == name) {
      std::string_view digits = line.substr(name.size());
      while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
      std::size_t n = 0;
      auto [at, problem] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
      // The last line that fits wins. `Content-Length: 12` gives 12; `12x` leaves `at` short of
      // the end and is passed over, as is a number above `largestBody`.
      if (problem == std::errc() && at == digits.data() + digits.size() && n <= Framing::largestBody) length = n;
    }
    if (end == std::string_view::npos) break;
    header.remove_prefix(end + 2);
  }
  return length;
}

}  // namespace

bool Framing::Fill(int timeoutMs) {
  if (ended_) return false;
  pollfd ready = {in_, POLLIN, 0};
  int n = ::poll(&ready, 1, timeoutMs);
  if (n == 0) return true;
  if (n < 0) return errno == EINTR;
  char chunk[65536];
  ssize_t got = ::read(in_, chunk, sizeof chunk);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (got <= 0) {
    ended_ = true;
    return false;
  }
  buffer_.append(chunk, static_cast<std::size_t>(got));
  return true;
}

bool Framing::HasWhole() const {
  std::size_t end = buffer_.find(separator);
  if (end == std::string::npos) return buffer_.size() > longestHeader;
  std::size_t length = ContentLength(std::string_view(buffer_).substr(0, end));
  // A length of npos counts as whole, so that Next reports the bad header rather than waits for a
  // body of unknown size.
  return length == std::string::npos || buffer_.size() - end - separator.size() >= length;
}

bool Framing::Ready() {
  while (!ended_ && !HasWhole()) {
    std::size_t before = buffer_.size();
    // Fill is also true when nothing came; without the size test this would spin until the client
    // writes.
    if (!Fill(0) || buffer_.size() == before) break;
  }
  return ended_ || HasWhole();
}

Framing::Got Framing::Next(std::string& body, std::string& problem) {
  while (!HasWhole()) {
    if (!Fill(-1)) {
      // Whole messages already buffered are still handed out after the end; only then does Next
      // say `ended`.
      if (ended_) return Got::ended;
    }
  }
  std::size_t end = buffer_.find(separator);
  if (end == std::string::npos) {  // a header past the limit: passed over
    buffer_.clear();
    problem = "a message header longer than " + std::to_string(longestHeader) + " bytes";
    return Got::malformed;
  }
  std::size_t length = ContentLength(std::string_view(buffer_).substr(0, end));
  if (length == std::string::npos) {
    buffer_.erase(0, end + separator.size());
    problem = "a message header without a Content-Length of at most " + std::to_string(largestBody) + " bytes";
    return Got::malformed;
  }
  // For `Content-Length: 2`, an empty line and `{}`, `end` is 17, the body starts at 21 and 23
  // bytes are erased.
  body.assign(buffer_, end + separator.size(), length);
  buffer_.erase(0, end + separator.size() + length);
  return Got::message;
}

bool Framing::Send(const std::string& body) {
  std::string message = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  std::size_t done = 0;
  while (done < message.size()) {
    ssize_t n = ::write(out_, message.data() + done, message.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace Dap
