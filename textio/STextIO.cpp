#include "textio/STextIO.h"


namespace STextIO {

void ReadString(char* s, std::size_t capacity) {
  ConsoleOutput::Flush();  // the prompt shows before the program waits
  Channel& c = Channels::console;
  if (!c.HasByte()) return;  // at the end of the input: the buffer keeps what it had
  c.CopyToMark(s, capacity);
  if (c.cur < c.end) c.Step();  // the line mark
}

}  // namespace STextIO
