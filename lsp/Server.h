// The server: one process, many documents. Messages are read as they come
// and handled in order; every message that has arrived is taken in before
// the first of them is handled, so that a cancellation reaches a request
// still waiting, and a run of changes is compiled once, at its newest
// version, before anything is published.
#pragma once

#include <deque>
#include <map>
#include <string>

#include "lsp/Protocol.h"
#include "lsp/Transport.h"

namespace Lsp {

class Server {
public:
  explicit Server(Transport& transport) : transport_(transport) {}

  // Serves until `exit`, or until the input ends: the exit status, 0 when
  // `shutdown` came first.
  int Serve();

  // For the fuzz target and the benchmark: one message's body, handled as
  // if it had come alone, and the changed documents compiled and published.
  void Take(std::string_view body);
  bool Exited() const noexcept { return exited_; }

private:
  struct Message {
    Json id;  // null for a notification
    std::string method;
    Json params;
    bool cancelled = false;
    int failure = 0;  // a malformed message, answered with this error in its turn
    std::string why;
  };

  bool Receive();  // false at the end of the input
  void Enqueue(std::string_view body);
  void Malformed(Json id, int code, std::string why);
  void Handle(Message& message);
  Json Answer(const std::string& method, const Json& params);
  void Notified(const std::string& method, const Json& params);
  void CompileChanged();

  void Reply(const Json& id, Json result);
  void Fail(const Json& id, int code, const std::string& message);
  void Notify(const char* method, Json params);

  Json Initialize(const Json& params);
  void Open(const Json& params);
  void Change(const Json& params);
  void Close(const Json& params);
  Document& Known(const Json& params);
  Analysis& Compiled(Document& document);
  void Publish(const Document& document);

  Transport& transport_;
  std::deque<Message> queue_;
  std::map<std::string, Document, std::less<>> documents_;
  Encoding encoding_ = Encoding::utf16;
  bool initialized_ = false;
  bool shuttingDown_ = false;
  bool exited_ = false;
  int status_ = 1;
};

}  // namespace Lsp
