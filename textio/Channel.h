// A text channel: a byte buffer and a cursor over it, which knows the line
// mark (LF) ahead of it and the result of the last read. Files, standard
// input and the program's arguments are all read through one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace IOResult {
enum ReadResults : std::uint8_t {
  notKnown = 0,
  allRight = 1,
  outOfRange = 2,
  wrongFormat = 3,
  endOfLine = 4,
  endOfInput = 5,
};
}  // namespace IOResult

// Where a channel's reading stands. The channel keeps one; a character loop
// keeps a local copy of it (a hold) so that the compiler can keep it in
// registers: a character store may alias any memory, but never a local whose
// address is not taken. While a copy is held, it is the cursor and the
// channel's own is stale: nothing but the slow paths may touch the channel,
// and each takes the copy, hands it to the channel, and returns the channel's
// cursor when it is done. The copy goes back to the channel when the hold
// ends, an error included.
struct Cursor {
  // `cur` runs to `end` over the buffer. `mark` is a cache of the next line
  // mark: while `mark` >= `cur` it is the first line mark at or after `cur`,
  // or `end` when the buffer holds none. A loop that steps `cur` over a mark
  // leaves `mark` behind `cur`, which says "not known", as null does: Mark()
  // finds it again. So a character loop never looks for marks; it tests each
  // character. Once a file or console channel has met the end of its input,
  // all three are null and it is not read again.
  const char8_t* cur;
  const char8_t* mark;
  const char8_t* end;
  // The last read's result; endOfLine always means that `cur` is at a line
  // mark in the buffer.
  IOResult::ReadResults result;

  // The next line mark at or after `from`, or `to` when there is none.
  static const char8_t* NextMark(const char8_t* from, const char8_t* to) noexcept {
    const void* lf = from < to ? std::memchr(from, '\n', static_cast<std::size_t>(to - from)) : nullptr;
    return lf ? static_cast<const char8_t*>(lf) : to;
  }
  // Points `mark` at the next line mark at or after `cur`.
  void FindMark() noexcept { mark = NextMark(cur, end); }
  // The next line mark at or after `cur`, or `end`.
  const char8_t* Mark() noexcept {
    if (!mark || mark < cur) FindMark();
    return mark;
  }
  // True when `cur` is at a line mark in the buffer.
  bool AtMark() const noexcept { return cur < end && *cur == '\n'; }
  // Passes the byte at `cur`.
  void Step() noexcept { ++cur; }
};

struct Channel : Cursor {
  enum class Kind : std::uint8_t { notOpen, file, console, arguments };

  Kind kind;
  int fd;                // file and console channels
  char8_t* buffer;       // file and console channels
  std::size_t capacity;  // of buffer
  char name[64];         // for messages; cut when longer
  bool isOutput;         // a file that is also standard output: reading it would feed on its own output

  // The closed channel.
  constexpr Channel() noexcept : Channel(Kind::notOpen, -1, nullptr, 0, "") {}
  // A channel whose cursor starts at `buffer` with nothing in it yet.
  constexpr Channel(Kind kind, int fd, char8_t* buffer, std::size_t capacity, const char* name,
                    bool isOutput = false) noexcept
      : Cursor{buffer, buffer, buffer, IOResult::notKnown}, kind(kind), fd(fd), buffer(buffer),
        capacity(capacity), name(), isOutput(isOutput) {
    for (std::size_t i = 0; i + 1 < sizeof this->name && name[i]; ++i) this->name[i] = name[i];
  }

  // Reads more input into the buffer once `cur` has reached `end`, waiting
  // for it when the descriptor would not. False at the end of the input, and
  // ever after. Raises Runtime::Error on a read error, on a closed channel,
  // and on a file that is also standard output.
  bool Refill();
  // Makes sure `cur` < `end` unless the input has ended; false at its end.
  bool HasByte() { return cur < end || Refill(); }
  // Copies the characters up to the next line mark (left in the channel) or
  // the end of the input into s, keeping at most `capacity` and passing over
  // the rest; the text is NUL-ended when shorter. True when any character was
  // met.
  bool CopyToMark(char* s, std::size_t capacity);
};

// A channel handle, copied by value. A handle that no open has set, or whose
// open failed, or that was closed, names the closed channel.
class ChanId {
public:
  constexpr ChanId() noexcept;
  constexpr explicit ChanId(Channel* channel) noexcept : channel_(channel) {}
  Channel* operator->() const noexcept { return channel_; }
  Channel& operator*() const noexcept { return *channel_; }
  bool IsOpen() const noexcept { return channel_->kind != Channel::Kind::notOpen; }
  friend bool operator==(ChanId, ChanId) = default;

private:
  Channel* channel_;
};

namespace Channels {
extern Channel closed;  // every operation on it but Close and ReadResult raises an error
extern Channel console;  // standard input
// When standard input is a regular file, moves its offset back over what the
// console read ahead and did not use, so that the next command of a script
// reads on from where this program stopped. Called as the process ends.
void GiveBackUnread() noexcept;
}  // namespace Channels

constexpr ChanId::ChanId() noexcept : channel_(&Channels::closed) {}

namespace IOResult {
// The result of the last read on the channel, or on a hold's copy of its
// cursor; asking changes nothing.
inline ReadResults ReadResult(const Cursor& at) noexcept { return at.result; }
inline ReadResults ReadResult(ChanId cid) noexcept { return cid->result; }
}  // namespace IOResult
