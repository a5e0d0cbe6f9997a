/*
 * Writes fixed text to the default output; the last WriteLn makes the blank line.
 */
#include "frontend/BannerBlock.h"

#include "textio/STextIO.h"

void BannerBlock() {
  STextIO::WriteString("PL0 compiler from Tobri book 'Algorithms and Data Structures'");
  STextIO::WriteLn();
  STextIO::WriteString("Korvel <korvel@example.org>");
  STextIO::WriteLn();
  STextIO::WriteLn();
}
