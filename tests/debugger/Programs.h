// The programs that the terminal debugger's and the adapter's sessions both
// step through.
#pragma once

// A recursion that reads its depth: the frames of one procedure, each with
// its own k.
inline const char* const fact =
    "var n, r;\n"
    "procedure fact;\n"
    "  var k;\n"
    "begin\n"
    "  k := n;\n"
    "  if n > 1 then\n"
    "  begin\n"
    "    n := n - 1;\n"
    "    call fact;\n"
    "    r := r * k\n"
    "  end\n"
    "  else r := 1\n"
    "end;\n"
    "begin\n"
    "  ? n;\n"
    "  call fact;\n"
    "  ! r\n"
    "end.\n";
