/*
 * Cuts a byte stream into messages and frames the answers. Read takes header lines through
 * ReadLine and then counts off the body, both from one buffer that Fill tops up when it runs dry;
 * next_ marks how far they have come. Once Fill has met the end of the input or a read error, it
 * does not read again.
 */
#include "lsp/Transport.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace Lsp {
namespace {

constexpr std::size_t chunk = 256 * 1024;
constexpr std::size_t longestHeaderLine = 64 * 1024;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

bool Transport::Fill() {
  if (ended_) return false;
  if (next_ == buffer_.size()) {
    buffer_.clear();
    next_ = 0;
  } else if (next_ > chunk) {
    buffer_.erase(0, next_);
    next_ = 0;
  }
  std::size_t had = buffer_.size();
  // The buffer grows by a whole chunk for read to write into, and is then cut back to what
  // arrived.
  buffer_.resize(had + chunk);
  for (;;) {
    ssize_t got = ::read(in_, buffer_.data() + had, chunk);
    if (got < 0 && errno == EINTR) continue;
    buffer_.resize(had + (got > 0 ? static_cast<std::size_t>(got) : 0));
    if (got <= 0) ended_ = true;
    return got > 0;
  }
}

bool Transport::ReadLine(std::string& line) {
  line.clear();
  for (;;) {
    // Taken anew in each round, since Fill may move the buffer's bytes.
    const char* start = buffer_.data() + next_;
    std::size_t left = buffer_.size() - next_;
    const void* mark = std::memchr(start, '\n', left);
    std::size_t take = mark ? static_cast<const char*>(mark) - start + 1 : left;
    // A longer line is cut, but still consumed to its LF, so the next line starts in the right
    // place.
    if (line.size() < longestHeaderLine) line.append(start, std::min(take, longestHeaderLine - line.size()));
    next_ += take;
    if (mark) return true;
    if (!Fill()) return !line.empty();
  }
}

Transport::Got Transport::Read(std::string& body) {
  std::string line;
  std::size_t length = 0;
  bool haveLength = false, badLength = false, anyLine = false;
  for (;;) {
    if (!ReadLine(line)) return anyLine ? Got::badHeader : Got::end;
    std::string_view text = Trimmed(line);
    if (text.empty()) {
      if (!anyLine) continue;  // blank lines between messages
      break;
    }
    anyLine = true;
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) continue;
    if (!EqualsIgnoringCase(Trimmed(text.substr(0, colon)), "content-length")) continue;
    std::string_view value = Trimmed(text.substr(colon + 1));
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    // The whole value must be a number: "12x" or an empty value fails. With several such lines the
    // last one decides.
    haveLength = error == std::errc() && end == value.data() + value.size();
    badLength = !haveLength;
  }
  if (!haveLength || badLength) return Got::badHeader;
  // The body of a message too large is still read, though not kept; otherwise its bytes would be
  // taken for the next header.
  bool tooLarge = length > largestMessage;
  body.clear();
  while (length > 0) {
    if (next_ == buffer_.size() && !Fill()) return Got::end;
    std::size_t take = std::min(length, buffer_.size() - next_);
    if (!tooLarge) body.append(buffer_, next_, take);
    next_ += take;
    length -= take;
  }
  return tooLarge ? Got::tooLarge : Got::message;
}

bool Transport::Waiting() {
  // Bytes already in the buffer are unknown to poll, so they are looked at first. The zero timeout
  // below makes poll answer at once.
  if (next_ < buffer_.size()) return true;
  if (ended_) return false;
  pollfd p{in_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

bool Transport::Write(std::string_view body) {
  std::string message = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  message.append(body);
  const char* p = message.data();
  std::size_t left = message.size();
  // A write may take only part of the message, so the loop goes on with the rest.
  while (left > 0) {
    ssize_t put = ::write(out_, p, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    left -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace Lsp
