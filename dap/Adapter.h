// The debug adapter: the Debug Adapter Protocol's requests and events on one
// debugger session, in one thread. A running program goes in slices of
// instructions, and between slices the adapter answers what has come (a
// pause, new breakpoints, a disconnect), so a client is never kept waiting.
// Every message gets its answer: an unknown or malformed request an error
// response, and the adapter serves on.
#pragma once

#include <memory>

#include "dap/Framing.h"

namespace Dap {

class Adapter {
public:
  explicit Adapter(Framing& framing);
  ~Adapter();
  Adapter(const Adapter&) = delete;
  Adapter& operator=(const Adapter&) = delete;

  // Serves until `disconnect` or the end of the client's messages.
  void Serve();

private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace Dap
