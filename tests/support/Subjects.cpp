/*
 * Builds the exact text expected from a program by joining the pieces stored in its Subject, for
 * failed opens, listings and console answers.
 */
#include "Subjects.h"

#include <algorithm>
#include <cstdio>

namespace subjects {

void PrintTo(const Subject& s, std::ostream* os) { *os << s.program; }

Subject Stage(const std::string& program, std::vector<std::string> args, const std::string& asked,
              const std::string& echo) {
  return {program, "test1.pl0", std::move(args), answer, asked, asked + echo, opened, missing, 1, "Error\n", false};
}

std::string CountLine(std::size_t count) {
  char field[16];
  // Pads to six places: 3 becomes five spaces and the digit.
  std::snprintf(field, sizeof field, "%6zu", count);
  return std::string("\n\n nombre de lignes : ") + field + "\n";
}

std::string Failed(const Subject& s, bool missing) {
  return s.lead + (missing ? s.missing : s.otherFailure) + (s.countsLines ? CountLine(1) : "");
}

std::string Listed(const Subject& s, const std::string& content) {
  // One more than the line ends: "a\nb\n" counts 3, and empty content 1, the same count Failed
  // gives.
  return s.lead + s.opened + content +
         (s.countsLines ? CountLine(1 + static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n')))
                        : "");
}

std::string Answered(const Subject& s, const std::string& content) {
  return s.program == "vosket3" ? "   42" : Listed(s, content);
}

}  // namespace subjects
