// The Debug Adapter Protocol's framing on a pair of descriptors: each
// message is "Content-Length: N" (other header lines are passed over), an
// empty line, and N bytes of JSON. Reading never takes more than one
// message's worth at a time beyond what is buffered, and a header or body
// past the limits is refused, so a bad client cannot make the adapter take
// unbounded memory.
#pragma once

#include <cstddef>
#include <string>

namespace Dap {

class Framing {
public:
  static constexpr std::size_t largestBody = 16 << 20;
  static constexpr std::size_t longestHeader = 8192;

  Framing(int in, int out) : in_(in), out_(out) {}

  enum class Got { message, malformed, ended };
  // The next message's body, waiting for it; `malformed` with `problem` set
  // for a header that cannot be read (its bytes are passed over to the next
  // empty line, so serving goes on).
  Got Next(std::string& body, std::string& problem);
  // True when a whole message, or the end, can be read without waiting.
  bool Ready();

  // Writes one message; false when the client is gone.
  bool Send(const std::string& body);

private:
  bool Fill(int timeoutMs);  // reads what comes; false at the end or on an error
  bool HasWhole() const;

  int in_, out_;
  std::string buffer_;
  bool ended_ = false;
};

}  // namespace Dap
