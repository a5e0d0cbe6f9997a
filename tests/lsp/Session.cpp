/*
 * Plays a session file from top to bottom against a child process: lines are gathered into steps,
 * each step sends or compares, and the first difference ends the play as an exception that Play
 * turns into text. Player keeps the documents, the marks and the last answer, while Server owns
 * the process and its pipes. Outgoing bytes collect until a read, the exit step or the end of the
 * file. Marks become protocol positions as each step is parsed, so they depend on the encoding
 * agreed by then.
 */
#include "Session.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace lsp_tests {
namespace {

using Json = nlohmann::json;

struct Mismatch : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The server as a child process on two pipes.
class Server {
public:
  explicit Server(const std::string& path) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw Mismatch("cannot make pipes");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      // The copies on 0 and 1 stay open. A child that kept in[1] would hold its own input open and
      // never see it end when CloseInput closes the parent's end.
      for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
      ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
    ::signal(SIGPIPE, SIG_IGN);
  }
  ~Server() {
    if (to_ >= 0) ::close(to_);
    ::close(from_);
    // Wait sets pid_ to -1 once it has collected the child, so a number the system may have given
    // to another process is not killed here. Otherwise the waitpid after the kill leaves no
    // zombie.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  void Write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(to_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // With SIGPIPE ignored, writing to a server that has ended returns EPIPE here and fails the
      // session, instead of killing the whole test process.
      if (n <= 0) throw Mismatch("the server no longer reads its input");
      done += static_cast<std::size_t>(n);
    }
  }

  // The next message's body, or a mismatch after 20 s.
  std::string Read() {
    // One read may bring half a message or several, so the buffer is tried before each Fill and
    // what follows the body stays for the next call. For "Content-Length: 5" and the body "hello",
    // headerEnd is 17 and the message is complete at 17 + 4 + 5 = 26 bytes.
    for (;;) {
      std::size_t headerEnd = buffer_.find("\r\n\r\n");
      if (headerEnd != std::string::npos) {
        std::size_t at = buffer_.find("Content-Length: ");
        if (at == std::string::npos || at > headerEnd) throw Mismatch("a header without Content-Length: " + buffer_);
        std::size_t length = std::stoul(buffer_.substr(at + 16));
        if (buffer_.size() >= headerEnd + 4 + length) {
          std::string body = buffer_.substr(headerEnd + 4, length);
          buffer_.erase(0, headerEnd + 4 + length);
          return body;
        }
      }
      if (!Fill()) throw Mismatch("the server's output ended (or nothing came for 20 s)");
    }
  }

  void CloseInput() {
    ::close(to_);
    to_ = -1;
  }

  // Its exit status once it ends, within 20 s; -1 if it does not.
  int Wait() {
    for (int i = 0; i < 2000; ++i) {
      int status;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        // Death by a signal becomes 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      ::usleep(10000);
    }
    return -1;
  }

  bool Quiet() { return buffer_.empty() && !Fill(200); }

private:
  bool Fill(int milliseconds = 20000) {
    pollfd p{from_, POLLIN, 0};
    if (::poll(&p, 1, milliseconds) <= 0) return false;
    char chunk[65536];
    ssize_t n = ::read(from_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string buffer_;
};

// A document's text with its marks taken out.
struct Document {
  std::string text;
};
struct Mark {
  std::string uri;
  std::size_t start, end;
};

// Counted as a client counts: lines end at LF, and a place is counted in
// UTF-8 bytes or UTF-16 units from the line's start.
Json PlaceOf(const std::string& text, std::size_t offset, bool utf8) {
  std::size_t line = 0, lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i)
    if (text[i] == '\n') ++line, lineStart = i + 1;
  std::size_t units = 0;
  // The lead byte gives a character's length, so offset must fall on a character's first byte or
  // the text's end. After one character each of 1, 2 and 4 bytes the place is 7 in UTF-8 but 1 + 1
  // + 2 = 4 in UTF-16, where four bytes make a surrogate pair.
  for (std::size_t i = lineStart; i < offset;) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    units += utf8 ? length : length == 4 ? 2 : 1;
    i += length;
  }
  return {{"line", line}, {"character", units}};
}

class Player {
public:
  Player(const std::string& path, const std::string& server) : path_(path), server_(server) {}

  void Run() {
    std::ifstream in(path_);
    if (!in) throw Mismatch("cannot read " + path_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      line_ = i + 1;
      const std::string& line = lines[i];
      if (line.empty() || line[0] == '#') continue;
      if (line.rfind("document ", 0) == 0) {
        std::string text;
        for (++i; i < lines.size() && lines[i] != "---"; ++i) text += lines[i] + "\n";
        Marked(line.substr(9), text);
        continue;
      }
      std::string whole = line;
      while (i + 1 < lines.size() && !lines[i + 1].empty() && (lines[i + 1][0] == ' ' || lines[i + 1][0] == '\t'))
        whole += "\n" + lines[++i];
      Step(whole);
    }
    // Sends after the last read are still waiting here; without this write the server would not
    // get them.
    Flush();
    if (!exited_ && !server_.Quiet()) throw Mismatch("a message no step expected: " + server_.Read());
  }

  std::size_t Line() const { return line_; }

private:
  // Offsets are taken from the text built so far, so marks do not count themselves: "x$a^ :=
  // $b[[y]]" gives "x := y" with a at 1 and b from 5 to 6. Ranges nest, the innermost closing
  // first. A "$" that begins no mark, or a "]]" with no range open, stays in the text. All
  // documents share one set of names.
  void Marked(const std::string& uri, const std::string& marked) {
    std::string text;
    std::vector<std::pair<std::string, std::size_t>> open;
    for (std::size_t i = 0; i < marked.size();) {
      if (marked[i] == '$') {
        std::size_t j = i + 1;
        while (j < marked.size() && (std::isalnum(static_cast<unsigned char>(marked[j])) || marked[j] == '_')) ++j;
        std::string name = marked.substr(i + 1, j - i - 1);
        if (!name.empty() && marked.compare(j, 1, "^") == 0) {
          marks_[name] = {uri, text.size(), text.size()};
          i = j + 1;
          continue;
        }
        if (!name.empty() && marked.compare(j, 2, "[[") == 0) {
          open.emplace_back(name, text.size());
          i = j + 2;
          continue;
        }
      }
      if (marked.compare(i, 2, "]]") == 0 && !open.empty()) {
        marks_[open.back().first] = {uri, open.back().second, text.size()};
        open.pop_back();
        i += 2;
        continue;
      }
      text += marked[i++];
    }
    documents_[uri] = {text};
  }

  Json Place(const Mark& m, std::size_t offset) const { return PlaceOf(documents_.at(m.uri).text, offset, utf8_); }

  // "$name" and its kin replaced by places and ranges.
  Json Substituted(Json value) const {
    if (value.is_string()) {
      const std::string& s = value.get_ref<const std::string&>();
      if (s.size() < 2 || s[0] != '$') return value;
      std::string name = s.substr(1), end;
      if (std::size_t dot = name.find('.'); dot != std::string::npos) end = name.substr(dot + 1), name.resize(dot);
      auto found = marks_.find(name);
      if (found == marks_.end()) return value;
      const Mark& m = found->second;
      // A place gives one position, but directly under "range" or "selectionRange" it gives an
      // empty range with equal ends, because the protocol wants a start and an end there.
      if (end == "start" || (end.empty() && m.start == m.end && !rangeWanted_)) return Place(m, m.start);
      if (end == "end") return Place(m, m.end);
      return {{"start", Place(m, m.start)}, {"end", Place(m, m.end)}};
    }
    if (value.is_array())
      for (Json& item : value) item = Substituted(item);
    if (value.is_object())
      for (auto& [key, item] : value.items()) {
        // Set anew for each key and cleared after it, so that the wish for a range does not reach
        // the next key.
        rangeWanted_ = key == "range" || key == "selectionRange";
        item = Substituted(item);
        rangeWanted_ = false;
      }
    return value;
  }

  Json Parsed(const std::string& text) const {
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) throw Mismatch("the session's JSON does not parse: " + text);
    return Substituted(value);
  }

  static bool Matches(const Json& expected, const Json& got) {
    if (expected.is_string() && expected.get_ref<const std::string&>() == "*") return true;
    if (expected.is_object()) {
      // Equal sizes plus every expected key found mean the same set of keys: a field the session
      // does not name is a mismatch, and "*" frees a value but not its key.
      if (!got.is_object() || got.size() != expected.size()) return false;
      for (auto& [key, item] : expected.items())
        if (!got.contains(key) || !Matches(item, got[key])) return false;
      return true;
    }
    if (expected.is_array()) {
      if (!got.is_array() || got.size() != expected.size()) return false;
      for (std::size_t i = 0; i < expected.size(); ++i)
        if (!Matches(expected[i], got[i])) return false;
      return true;
    }
    return expected == got;
  }

  static void Compare(const Json& expected, const Json& got) {
    if (!Matches(expected, got)) throw Mismatch("expected " + expected.dump() + "\n     got " + got.dump());
  }

  void Send(const Json& message) {
    std::string body = message.dump();
    pending_ += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }
  void Flush() {
    if (!pending_.empty()) server_.Write(pending_);
    pending_.clear();
  }
  Json Next() {
    // Reading with a request still pending would wait for an answer to something the server has
    // not been sent.
    Flush();
    std::string body = server_.Read();
    Json message = Json::parse(body, nullptr, false);
    if (message.is_discarded()) throw Mismatch("the server sent what is not JSON: " + body);
    return message;
  }
  Json Request(const std::string& method, Json params) {
    int id = ++lastId_;
    Send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
    Json answer = Next();
    // The very next message must be the answer. A notification that comes before it has no id,
    // which reads as null and fails here.
    if (answer.value("id", Json()) != id) throw Mismatch("expected the answer to " + method + ", got " + answer.dump());
    return answer;
  }

  void Step(const std::string& step) {
    std::size_t space = step.find_first_of(" \n");
    std::string verb = step.substr(0, space);
    std::string rest = space == std::string::npos ? "" : step.substr(space + 1);
    if (verb == "initialize") {
      Json capabilities = rest.empty() ? Json::object() : Parsed(rest);
      Json answer =
          Request("initialize", {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", capabilities}});
      // Later marks are counted by this; a server that names no encoding gets UTF-16, the
      // protocol's default.
      utf8_ = answer["result"]["capabilities"].value("positionEncoding", "utf-16") == "utf-8";
      Send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", Json::object()}});
    } else if (verb == "open") {
      auto found = documents_.find(rest);
      if (found == documents_.end()) throw Mismatch("no document " + rest);
      Send(
          {{"jsonrpc", "2.0"},
           {"method", "textDocument/didOpen"},
           {"params",
            {{"textDocument", {{"uri", rest}, {"languageId", "pl0"}, {"version", 1}, {"text", found->second.text}}}}}});
      Json published = Next();
      if (published.value("method", "") != "textDocument/publishDiagnostics")
        throw Mismatch("expected the diagnostics of " + rest + ", got " + published.dump());
    } else if (verb == "send") {
      Send(Parsed(rest));
    } else if (verb == "raw" || verb == "body") {
      // Parsed without substitution, so "$" names go out as written. The header for body counts
      // the bytes after the escapes are resolved, which keeps it correct even around a broken
      // message.
      std::string bytes = Json::parse(rest).get<std::string>();
      if (verb == "body") bytes = "Content-Length: " + std::to_string(bytes.size()) + "\r\n\r\n" + bytes;
      pending_ += bytes;
    } else if (verb == "expect") {
      Compare(Parsed(rest), Next());
    } else if (verb == "ask") {
      std::size_t gap = rest.find_first_of(" \n");
      answer_ = Request(rest.substr(0, gap), gap == std::string::npos ? Json::object() : Parsed(rest.substr(gap + 1)));
    } else if (verb == "result" || verb == "error") {
      if (!answer_.contains(verb)) throw Mismatch("expected a " + verb + ", got " + answer_.dump());
      Compare(Parsed(rest), answer_[verb]);
    } else if (verb == "exit") {
      // Pending bytes must go first, since CloseInput gives up the only descriptor they could be
      // written to.
      Flush();
      server_.CloseInput();
      int status = server_.Wait();
      if (status != std::stoi(rest)) throw Mismatch("the server ended with " + std::to_string(status));
      exited_ = true;
    } else {
      throw Mismatch("no such step: " + verb);
    }
  }

  std::string path_;
  Server server_;
  std::size_t line_ = 0;
  std::map<std::string, Document> documents_;
  std::map<std::string, Mark> marks_;
  mutable bool rangeWanted_ = false;
  bool utf8_ = false;
  bool exited_ = false;
  int lastId_ = 0;
  std::string pending_;
  Json answer_;
};

}  // namespace

std::string Play(const std::string& path, const std::string& server) {
  Player player(path, server);
  try {
    player.Run();
  } catch (const std::exception& e) {
    // The JSON library's and std::stoi's exceptions derive from std::exception too, so a malformed
    // step is reported with its line like any mismatch.
    return path + ":" + std::to_string(player.Line()) + ": " + e.what();
  }
  return {};
}

}  // namespace lsp_tests
