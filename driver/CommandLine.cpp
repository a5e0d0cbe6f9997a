/*
 * Turns the program's words into a Request, or into one sentence saying what is wrong with them.
 * Two tables drive it: one of commands, which also holds the help text, and one of options, each
 * with the commands it goes with and a function that applies it. Read first settles the command,
 * then walks the remaining words through OptionOf, and last checks the combinations, which can't
 * be judged until all options are in. A command with a companion program leaves that path early,
 * with its words kept in the request for the companion.
 */
#include "driver/CommandLine.h"

#include <sys/stat.h>

#include <charconv>

#include "textio/ProgramArgs.h"

namespace CommandLine {
namespace {

// One bit for each command, so that a set of commands is one mask; the enumerators must stay below
// the number of bits in an unsigned.
constexpr unsigned Bit(Command c) { return 1u << static_cast<unsigned>(c); }
// The commands with a companion are in none of these masks, because Read returns before it looks
// at their options.
constexpr unsigned compiling = Bit(Command::run) | Bit(Command::check) | Bit(Command::tree) | Bit(Command::code) |
                               Bit(Command::build) | Bit(Command::tokens);
constexpr unsigned native = Bit(Command::run) | Bit(Command::code) | Bit(Command::build);
constexpr unsigned running = Bit(Command::run) | Bit(Command::build);

struct CommandEntry {
  std::string_view word;
  Command command;
  const char* help;  // its lines in the help, options included
};

// Help prints the rows in this order, so moving a row moves its text; lookup goes by the whole
// word and doesn't depend on the order.
constexpr CommandEntry commands[] = {
    {"run", Command::run,
     "  run [OPTION...] FILE     run it on the machine (the default command)\n"
     "      --trace[=instructions]  each instruction on standard error: its index, the\n"
     "                              instruction, the registers and its source position\n"
     "      --trace=lines           each source line reached, with the variables it changed\n"
     "      --native                run native code (through LLVM) instead of the machine\n"
     "      -g, -O0, -O1, -O2       with --native: debug information, optimisation (-O2)\n"
     "      --max-steps=N           stop after N steps (calls and while tests): \"step limit reached\"\n"
     "      --max-output=BYTES      stop before the output passes BYTES: \"output limit reached\"\n"},
    {"check", Command::check, "  check FILE               compile only: report mistakes and warnings, write nothing\n"},
    {"tokens", Command::tokens,
     "  tokens [--json] FILE     list the tokens, one a line: LINE:COL KIND TEXT; or as JSON\n"},
    {"tree", Command::tree,
     "  tree [--dot | --json] FILE\n"
     "                           show the syntax tree, one node a line; or as a Graphviz\n"
     "                           graph, or as JSON\n"},
    {"code", Command::code,
     "  code [OPTION...] FILE    list the p-code\n"
     "      --source                each source line above the instructions it produced\n"
     "      --llvm [-g] [-O0|-O1|-O2]  the native back end's code (LLVM IR)\n"},
    {"build", Command::build,
     "  build [OPTION...] FILE   write a native executable: FILE without .pl0\n"
     "      -o OUT, --output=OUT    write it to OUT instead\n"
     "      -g, -O0, -O1, -O2       debug information for gdb and lldb, optimisation (-O2)\n"
     "      --max-steps=N, --max-output=BYTES  limits that the executable keeps\n"},
    {"debug", Command::debug,
     "  debug [--input FILE] FILE\n"
     "                           step through the program on the machine with gdb's commands:\n"
     "                           break, run, step, next, finish, print, backtrace, stack...\n"},
    {"dap", Command::dap, "  dap                      a debug adapter (Debug Adapter Protocol) on standard I/O\n"},
    {"lsp", Command::lsp, "  lsp                      a language server (Language Server Protocol) on standard I/O\n"},
    {"fmt", Command::fmt,
     "  fmt [-w | --check] [FILE...]\n"
     "                           lay programs out one way; -w rewrites the files, --check\n"
     "                           lists those that would change (status 1); no FILE: standard\n"
     "                           input to standard output\n"},
    {"help", Command::help, "  help [COMMAND]           this help, or one command's\n"},
};

constexpr const char* general =
    "Compiles the PL/0 program in FILE (\"-\" for standard input) and runs it, or does\n"
    "what COMMAND says.\n"
    "\n";

constexpr const char* common =
    "\n"
    "Options of every command that compiles:\n"
    "  -w                       no warnings\n"
    "  -Werror                  warnings are errors\n"
    "  --color[=WHEN]           colour the messages: auto (at a terminal, unless NO_COLOR is\n"
    "                           set; the default), always or never\n"
    "  -h, --help, --version\n"
    "\n"
    "Exit status: 0 done, 1 mistakes in the program, 2 usage or unreadable file,\n"
    "3 run-time error, limit reached or failed write; 128+N after signal N.\n";

// The entry whose word matches exactly, or null; no abbreviations are taken. The pointer is into
// the constant table, so it stays valid.
const CommandEntry* Named(std::string_view word) {
  for (const CommandEntry& c : commands)
    if (word == c.word) return &c;
  return nullptr;
}

// from_chars takes no leading space or sign here and reports overflow; the test of `end` refuses a
// tail. "12" gives 12, while "12k" stops at the k and fails, as do "-1" and "".
bool Number(std::string_view text, std::uint64_t& value) {
  auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  return problem == std::errc() && end == text.data() + text.size() && !text.empty();
}

// What one option does to the request; false with `mistake` said when its
// value is wrong.
using Apply = bool (*)(Request&, std::string_view value, std::string& mistake);

struct OptionEntry {
  std::string_view name;  // "--max-steps" takes "=N" or the next word; "-o" also "-oOUT"
  unsigned commands;
  // With `none`, "--native=1" is no match and so an unknown option. With `optional`, the value has
  // to be joined: in "--trace lines" the second word is read as the source file.
  enum Value { none, required, optional } value;
  Apply apply;
};

// The limit is set on success alone, and 0 is a limit like any other: an absent one is the empty
// optional, not 0.
bool Limit(std::string_view name, std::string_view value, std::optional<std::uint64_t>& limit, std::string& mistake) {
  std::uint64_t n = 0;
  if (!Number(value, n)) {
    mistake = std::string(name) + " needs a whole number, not '" + std::string(value) + "'";
    return false;
  }
  limit = n;
  return true;
}

// An empty name would leave the executable at its default name, silently.
bool Output(std::string_view name, std::string_view value, Request& r, std::string& mistake) {
  if (value.empty()) {
    mistake = "option '" + std::string(name) + "' needs a file name";
    return false;
  }
  r.output = value;
  return true;
}

// OptionOf takes the first row that matches. The functions here may rely on Read having checked
// the command and supplied a required value, but they must refuse a bad value themselves. Of
// several -O options the last one given holds.
constexpr OptionEntry options[] = {
    {"--trace", Bit(Command::run), OptionEntry::optional,
     [](Request& r, std::string_view v, std::string& mistake) {
       // Both "--trace" and "--trace=" arrive with an empty value and mean instructions.
       if (v.empty() || v == "instructions") {
         r.trace = Trace::instructions;
       } else if (v == "lines") {
         r.trace = Trace::lines;
       } else {
         mistake = "--trace takes 'instructions' or 'lines', not '" + std::string(v) + "'";
         return false;
       }
       return true;
     }},
    {"--native", Bit(Command::run), OptionEntry::none,
     [](Request& r, std::string_view, std::string&) { return r.native = true; }},
    {"--llvm", Bit(Command::code), OptionEntry::none,
     [](Request& r, std::string_view, std::string&) { return r.native = true; }},
    {"--source", Bit(Command::code), OptionEntry::none,
     [](Request& r, std::string_view, std::string&) { return r.withSource = true; }},
    {"--dot", Bit(Command::tree), OptionEntry::none,
     [](Request& r, std::string_view, std::string&) {
       r.form = Form::dot;
       return true;
     }},
    {"--json", Bit(Command::tree) | Bit(Command::tokens), OptionEntry::none,
     [](Request& r, std::string_view, std::string&) {
       r.form = Form::json;
       return true;
     }},
    {"-g", native, OptionEntry::none, [](Request& r, std::string_view, std::string&) { return r.debugInfo = true; }},
    {"-O0", native, OptionEntry::none,
     [](Request& r, std::string_view, std::string&) {
       r.optimisation = 0;
       return true;
     }},
    {"-O1", native, OptionEntry::none,
     [](Request& r, std::string_view, std::string&) {
       r.optimisation = 1;
       return true;
     }},
    {"-O2", native, OptionEntry::none,
     [](Request& r, std::string_view, std::string&) {
       r.optimisation = 2;
       return true;
     }},
    {"--max-steps", running, OptionEntry::required,
     [](Request& r, std::string_view v, std::string& mistake) { return Limit("--max-steps", v, r.maxSteps, mistake); }},
    {"--max-output", running, OptionEntry::required,
     [](Request& r, std::string_view v, std::string& mistake) {
       return Limit("--max-output", v, r.maxOutput, mistake);
     }},
    {"-w", compiling, OptionEntry::none,
     [](Request& r, std::string_view, std::string&) {
       r.warnings = Warnings::off;
       return true;
     }},
    // As with gcc, -w wins over -Werror in either order: no warnings, so none
    // to turn into errors.
    {"-Werror", compiling, OptionEntry::none,
     [](Request& r, std::string_view, std::string&) {
       if (r.warnings != Warnings::off) r.warnings = Warnings::errors;
       return true;
     }},
    {"--color", compiling, OptionEntry::optional,
     [](Request& r, std::string_view v, std::string& mistake) {
       if (v == "auto") {
         // Asking for auto by name differs from a bare --color, whose empty value means always.
         r.colour = Colour::automatic;
       } else if (v.empty() || v == "always") {
         r.colour = Colour::always;
       } else if (v == "never") {
         r.colour = Colour::never;
       } else {
         mistake = "--color takes 'auto', 'always' or 'never', not '" + std::string(v) + "'";
         return false;
       }
       return true;
     }},
    {"--output", Bit(Command::build), OptionEntry::required,
     [](Request& r, std::string_view v, std::string& mistake) { return Output("--output", v, r, mistake); }},
    {"-o", Bit(Command::build), OptionEntry::required,
     [](Request& r, std::string_view v, std::string& mistake) { return Output("-o", v, r, mistake); }},
};

// The option that `word` gives, with its value if it is joined to it
// ("--max-steps=5", "-oOUT").
const OptionEntry* OptionOf(std::string_view word, std::string_view& value, bool& joined) {
  // `value` is left alone unless it is joined, so the caller passes it in empty. "--max-steps=5"
  // leaves the rest "=5" and the value "5"; "-oOUT" gives "OUT"; "--max-stepsX" has a rest without
  // "=" and matches nothing.
  for (const OptionEntry& o : options) {
    if (word == o.name) {
      joined = false;
      return &o;
    }
    if (o.value == OptionEntry::none || !word.starts_with(o.name)) continue;
    std::string_view rest = word.substr(o.name.size());
    // A two-character name takes the rest as it stands, "=" included: "-o=x" names the file "=x".
    bool shortForm = o.name.size() == 2;  // -oOUT
    if (shortForm || rest.starts_with('=')) {
      value = shortForm ? rest : rest.substr(1);
      joined = true;
      return &o;
    }
  }
  return nullptr;
}

// A first word that is no command is the source, unless it is plainly a
// misspelt command: more words follow, or no such file exists and it looks
// like no file name.
bool LooksLikeACommand(std::string_view word, bool moreFollow) {
  // A leading dash means an option, or "-" for standard input, so the word is not judged as a
  // command.
  if (word.empty() || word[0] == '-') return false;
  // Without a command, options therefore go before the file: "-w a.pl0" is read as a run, "a.pl0
  // -w" as an unknown command.
  if (moreFollow) return true;
  struct stat info;
  std::string path(word);
  // With no such file, "rnu" is called an unknown command, but "rnu.pl0" goes on as the source
  // because of its dot.
  return ::stat(path.c_str(), &info) != 0 && word.find_first_of("./") == std::string_view::npos;
}

// Sets the message and gives false, so that a caller can report and leave in one statement.
bool Fail(std::string& mistake, std::string text) {
  mistake = std::move(text);
  return false;
}

}  // namespace

// The program that carries out a command, or null where there is none. Read also uses the null to
// tell which commands' options it must parse itself, so a name added here takes that command out
// of the option table's reach.
const char* CompanionOf(Command command) noexcept {
  switch (command) {
    case Command::debug: return "korvel-debug";
    case Command::dap: return "korvel-dap";
    case Command::lsp: return "korvel-lsp";
    case Command::fmt: return "korvel-fmt";
    default: return nullptr;
  }
}

// An empty result means that the topic is no command; Read tests for this, so a known topic must
// always give some text.
std::string Help(std::string_view topic) {
  if (!topic.empty()) {
    const CommandEntry* c = Named(topic);
    return c ? std::string(usage) + "\n\n" + c->help + common : std::string();
  }
  std::string text = std::string(usage) + "\n\n" + general + "Commands:\n";
  for (const CommandEntry& c : commands) text += c.help;
  return text + common;
}

// Expects a request with its default values and uses up the words in ProgramArgs. The strings in
// `request.arguments` are viewed by the parsing below, so the vector must not change once it is
// filled. On false the request may be half filled in, and `mistake` holds the reason.
bool Read(Request& request, std::string& mistake) {
  for (; ProgramArgs::IsArgPresent(); ProgramArgs::NextArg())
    request.arguments.emplace_back(ProgramArgs::ArgText());
  const std::vector<std::string>& args = request.arguments;
  // These count here as the sole word. Among others, -h and --help are met again in the loop,
  // while --version is an unknown option there.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    request.command = Command::help;
    return true;
  }
  if (args.size() == 1 && args[0] == "--version") {
    request.command = Command::version;
    return true;
  }
  if (args.empty()) return Fail(mistake, "no source file given");

  // `i` is the first word still to read: 1 after a command, 0 when the command was left out and
  // the first word is an option or the source.
  std::size_t i = 0;
  if (const CommandEntry* c = Named(args[0])) {
    request.command = c->command;
    ++i;
  } else if (LooksLikeACommand(args[0], args.size() > 1)) {
    return Fail(mistake, "unknown command '" + args[0] + "'");
  }
  if (CompanionOf(request.command)) return true;  // the companion reads the rest
  if (request.command == Command::help) {
    if (i < args.size()) request.topic = args[i++];
    if (i < args.size()) return Fail(mistake, "help takes one command at most");
    if (!request.topic.empty() && Help(request.topic).empty())
      return Fail(mistake, "unknown command '" + request.topic + "'");
    return true;
  }

  const std::string_view commandWord = Named(args[0]) ? std::string_view(args[0]) : std::string_view("run");
  bool optionsEnded = false, haveFile = false;
  for (; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
      continue;
    }
    // A lone "-" is too short to be an option and so is a source; after "--" a name such as
    // "-x.pl0" is one as well.
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      if (haveFile) return Fail(mistake, "one source at a time: '" + request.file + "' and '" + args[i] + "' given");
      request.file = args[i];
      haveFile = true;
      continue;
    }
    // Help wins at once: later words are not looked at, but a mistake in an earlier one has
    // already been reported.
    if (a == "--help" || a == "-h") {
      request.topic = commandWord;
      request.command = Command::help;
      return true;
    }
    std::string_view value;
    bool joined = false;
    const OptionEntry* o = OptionOf(a, value, joined);
    if (!o) return Fail(mistake, "unknown option '" + std::string(a) + "'");
    // Tested before a value is fetched, so an option of another command is named as such rather
    // than as lacking its value.
    if (!(o->commands & Bit(request.command)))
      return Fail(mistake, "option '" + std::string(o->name) + "' does not go with '" + std::string(commandWord) + "'");
    if (o->value == OptionEntry::required && !joined) {
      if (i + 1 >= args.size()) return Fail(mistake, "option '" + std::string(a) + "' needs a value");
      // The next word is the value whatever it looks like: in "--max-steps -w" the value is "-w",
      // which Limit then refuses.
      value = args[++i];
    }
    if (!o->apply(request, value, mistake)) return false;
  }
  if (!haveFile) return Fail(mistake, "no source file given");

  // An executable is native without being asked, and this must come before the checks below, or
  // "build -g" would be told to add --native.
  if (request.command == Command::build) request.native = true;
  if (request.trace != Trace::off && request.native) return Fail(mistake, "--trace does not go with --native");
  // The plain machine that traces keeps no limits: a traced run is one to read.
  if (request.trace != Trace::off && (request.maxSteps || request.maxOutput))
    return Fail(mistake, "--trace does not go with --max-steps or --max-output");
  // 2 is also the level when no -O is given, so "run -O2 FILE" passes as a plain run, while "run
  // -O0 FILE" is refused without --native.
  bool nativeOnly = request.debugInfo || request.optimisation != 2;
  if (nativeOnly && !request.native)
    return Fail(mistake, std::string("-g and -O go with native code: add ") +
                             (request.command == Command::code ? "--llvm" : "--native") +
                             (request.command == Command::run ? " (korvel debug FILE steps through the machine)" : ""));
  // --source goes with `code` alone, so `native` can have come from nothing but --llvm here.
  if (request.withSource && request.native) return Fail(mistake, "--source does not go with --llvm");
  return true;
}

}  // namespace CommandLine
