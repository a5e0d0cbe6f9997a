// The eight programs as the tests see them from outside: how each is started
// and what it writes around the input that it opens. Their texts (banner,
// prompts, headings, reports) are written here once, for every test.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace subjects {

inline const std::string banner =
    "PL0 compiler from Tobri book 'Algorithms and Data Structures'\n"
    "Korvel <korvel@example.org>\n"
    "\n";
inline const std::string prompt2 = "Enter the file name (ENTER to leave): ";
inline const std::string prompt3 =
    "Enter the file name (ENTER to leave)(with an ending '.' to add automatcally the extension): ";
inline const std::string prompt4 =
    "Enter the file name (ENTER to leave)(with an ending '.' to add automatcally the extension) : ";
inline const std::string opened = "file opened!\n\n";  // a stage's good open, before the listing
inline const std::string missing = "Sorry, this file doesn't exist ; halting\n";
inline const std::string bye = "Leaving .... bye ! \n";
inline const std::string tooLong = "File name too long\nHalting";

inline const std::string greeting = "Hello you all ! ... be ready for the ISO libs tests !\n";
inline const std::string vosket4Heading = greeting + "trying to open a file and display the content\n\n";
inline const std::string vosket6Heading =
    greeting + "trying to open a file and display the content,char by char\n\n";
inline const std::string vosket7Heading =
    greeting + "trying to open a file and display the content,char by char\ntrying exeptions ...\n";

// vosket3's report when its input ends before a number.
inline const std::string noNumber = "vosket3: bad input: the input ended before a whole number\n";

struct Subject {
  std::string program;
  std::string input;              // the file it opens; empty for vosket3
  std::vector<std::string> args;
  std::string answer;             // its standard input
  std::string asked;              // written before it reads standard input
  std::string lead;               // written before it reports the open
  std::string opened;             // the report of a good open, before the content
  std::string missing;            // the report of an input that names nothing
  int missingStatus;
  std::string otherFailure;       // the report of any other failure to open
  bool countsLines;               // vosket6 ends every run with its count line
};

void PrintTo(const Subject& s, std::ostream* os);

// A stage program; korvel1 asks nothing and leaves the answer unread.
Subject Stage(const std::string& program, std::vector<std::string> args, const std::string& asked,
              const std::string& echo);

inline const std::string answer = "prog.\n";  // the stages' answer
inline const Subject korvel1 = Stage("korvel1", {}, banner, "");
inline const Subject korvel2 = Stage("korvel2", {}, banner + prompt2, "prog.");
inline const Subject korvel3 = Stage("korvel3", {}, banner + prompt3, "prog.pl0\n");
inline const Subject korvel4 = Stage("korvel4", {"alpha"}, banner + "alpha\n" + prompt4, "prog.pl0\n");
inline const Subject vosket4 = {"vosket4", "vosket3", {}, "", "", vosket4Heading, "", "Error\n", 1, "Error\n", false};
inline const Subject vosket6 = {"vosket6", "vosket3", {}, "", "", vosket6Heading, "fichier ouvert!\n\n",
                                "Error\n", 1, "Error\n", true};
inline const Subject vosket7 = {"vosket7", "test126", {}, "", "", vosket7Heading, "file opened!",
                                "The file doesn't exist ; halting\n", 255, "Error opening the file\n", false};
inline const Subject vosket3 = {"vosket3", "", {}, "42\n", "", "", "", "", 0, "", false};

inline const std::vector<Subject> fileReaders = {korvel1, korvel2, korvel3, korvel4, vosket4, vosket6, vosket7};
inline const std::vector<Subject> consoleReaders = {korvel2, korvel3, korvel4, vosket3};
inline const std::vector<Subject> echoLoopPrograms = {korvel1, korvel2, korvel3, korvel4, vosket6};
inline const std::vector<Subject> everyProgram = {korvel1, korvel2, korvel3, korvel4,
                                                  vosket3, vosket4, vosket6, vosket7};

// vosket6's last line, for `count` lines.
std::string CountLine(std::size_t count);

// What a program writes when the open failed.
std::string Failed(const Subject& s, bool missing);

// What a program of the echo loop writes for a file that it opened.
std::string Listed(const Subject& s, const std::string& content);

// What a program that reads the console writes once it has its answer.
std::string Answered(const Subject& s, const std::string& content);

}  // namespace subjects
