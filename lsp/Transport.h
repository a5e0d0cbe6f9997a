// The protocol's framing on two descriptors: each message a header of
// "Name: value" lines, CR LF each, with its Content-Length, a blank line, and
// that many bytes of JSON. Input goes through one large buffer; a message
// too large to hold, or a header without a length, is passed over and said
// so, and reading goes on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Lsp {

class Transport {
public:
  Transport(int in, int out) : in_(in), out_(out) {}

  enum class Got { message, badHeader, tooLarge, end };
  // The next message's body into `body`; `end` when the input ends.
  Got Read(std::string& body);
  // Whether a message, or part of one, has arrived and waits to be read.
  bool Waiting();
  // One message, framed; false when the output is gone.
  bool Write(std::string_view body);

  static constexpr std::size_t largestMessage = std::size_t{1} << 30;

private:
  // At least one more byte in the buffer; false at the end of the input.
  bool Fill();
  bool ReadLine(std::string& line);

  int in_;
  int out_;
  std::string buffer_;
  std::size_t next_ = 0;  // the first unread byte of buffer_
  bool ended_ = false;
};

}  // namespace Lsp
