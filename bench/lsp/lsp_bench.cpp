// The language server's answer to a change of one character in a large
// document, as an editor sees it: the time from writing the didChange to
// reading the diagnostics of that version, over pipes to a real korvel-lsp,
// and the server's memory across many changes.
//
//   lsp_bench SERVER PROGRAM [CHANGES]
//
// PROGRAM is opened as the document; each change replaces one digit of a
// number in its middle line (1 and 2 in turn), so that every version
// compiles (its warnings are published with each version). Prints the median, 90th percentile and largest answer time
// and the server's resident memory after 100, 1,000 and CHANGES changes (10,000 by default).
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

int toServer = -1, fromServer = -1;
pid_t server = -1;
std::string pending;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "lsp_bench: %s\n", why.c_str());
  if (server > 0) ::kill(server, SIGKILL);
  std::exit(1);
}

void Start(const char* path) {
  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) Fail("no pipes");
  server = ::fork();
  if (server == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
    ::execl(path, path, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  toServer = in[1];
  fromServer = out[0];
}

void Send(const std::string& body) {
  std::string message = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  for (std::size_t done = 0; done < message.size();) {
    ssize_t n = ::write(toServer, message.data() + done, message.size() - done);
    if (n <= 0) Fail("the server stopped reading");
    done += static_cast<std::size_t>(n);
  }
}

std::string Receive() {
  for (;;) {
    std::size_t header = pending.find("\r\n\r\n");
    if (header != std::string::npos) {
      std::size_t length = std::stoul(pending.substr(pending.find(':') + 1));
      if (pending.size() >= header + 4 + length) {
        std::string body = pending.substr(header + 4, length);
        pending.erase(0, header + 4 + length);
        return body;
      }
    }
    char chunk[1 << 16];
    ssize_t n = ::read(fromServer, chunk, sizeof chunk);
    if (n <= 0) Fail("the server's output ended");
    pending.append(chunk, static_cast<std::size_t>(n));
  }
}

// Waits for the diagnostics of `version`.
void Published(long version) {
  std::string wanted = "\"version\":" + std::to_string(version) + "}";
  for (;;) {
    std::string body = Receive();
    if (body.find("publishDiagnostics") != std::string::npos && body.find(wanted) != std::string::npos) {
      if (body.find("\"severity\":1") != std::string::npos) Fail("the document has mistakes: " + body.substr(0, 300));
      return;
    }
  }
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\')
      out += '\\', out += c;
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (static_cast<unsigned char>(c) < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", c);
      out += hex;
    } else
      out += c;
  }
  return out;
}

long ResidentKiB(const char* field) {
  std::ifstream status("/proc/" + std::to_string(server) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) Fail("usage: lsp_bench SERVER PROGRAM [CHANGES]");
  long changes = argc > 3 ? std::atol(argv[3]) : 10000;
  std::ifstream file(argv[2]);
  std::stringstream read;
  read << file.rdbuf();
  std::string text = read.str();
  std::vector<std::size_t> lineStarts{0};
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') lineStarts.push_back(i + 1);

  // A digit in the middle of the text, in a number: its line and column.
  std::size_t at = text.size() / 2;
  while (at < text.size() && !(text[at] >= '1' && text[at] <= '8' && (text[at - 1] == ' ' || text[at - 1] == '(')))
    ++at;
  if (at == text.size()) Fail("no number in the second half of the program");
  std::size_t line =
      static_cast<std::size_t>(std::upper_bound(lineStarts.begin(), lineStarts.end(), at) - lineStarts.begin()) - 1;
  std::size_t column = at - lineStarts[line];
  char digits[2] = {text[at], static_cast<char>(text[at] + 1)};

  Start(argv[1]);
  Send(
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{"general":{"positionEncodings":["utf-8"]}}}})");
  Receive();
  Send(R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
  Send(
      R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///bench.pl0","languageId":"pl0","version":1,"text":")" +
      Escaped(text) + "\"}}}");
  Published(1);

  std::vector<double> times;
  long memoryAt100 = 0, memoryAt1000 = 0;
  for (long version = 2; version <= changes + 1; ++version) {
    std::string change =
        R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///bench.pl0","version":)" +
        std::to_string(version) + R"(},"contentChanges":[{"range":{"start":{"line":)" + std::to_string(line) +
        R"(,"character":)" + std::to_string(column) + R"(},"end":{"line":)" + std::to_string(line) +
        R"(,"character":)" + std::to_string(column + 1) + R"(}},"text":")" + digits[version % 2] + "\"}]}}";
    auto start = std::chrono::steady_clock::now();
    Send(change);
    Published(version);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (version == 101) memoryAt100 = ResidentKiB("VmRSS:");
    if (version == 1001) memoryAt1000 = ResidentKiB("VmRSS:");
  }
  long memoryAtEnd = ResidentKiB("VmRSS:"), peak = ResidentKiB("VmHWM:");
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  auto percentile = [&](double p) {
    return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
  };
  std::printf("document: %zu lines, %zu bytes; %ld changes of one character (line %zu)\n", lineStarts.size() - 1,
              text.size(), changes, line + 1);
  std::printf("change to diagnostics: median %.2f ms, 90th percentile %.2f ms, largest %.2f ms (target 20 ms)\n",
              percentile(0.5), percentile(0.9), sorted.back());
  std::printf("resident memory: %ld KiB after 100 changes, %ld KiB after 1,000, %ld KiB after %ld; peak %ld KiB\n",
              memoryAt100, memoryAt1000, memoryAtEnd, changes, peak);
  Send(R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})");
  Send(R"({"jsonrpc":"2.0","method":"exit"})");
  int status = 0;
  ::waitpid(server, &status, 0);
  return 0;
}
