// The classic PL/0 machine, transcribed plainly for comparison: one switch
// over the p-code, base() walking static links, no checks. It reads the code
// as `korvel code` lists it, so that it runs exactly the code that the
// threaded machine runs.
//
//   classic_machine CODE-LISTING    (the program's input on standard input)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Loads a p-code listing into `code`, then runs it on the single array `s`, which holds frames and
// operands alike. A frame opens with three words: static link, caller's base and return address.
// Calls write them, returns read the last two, and variable access follows the first. Loading must
// come first, as the interpreter fetches code[0] before testing anything.
enum Function { lit, opr, lod, sto, cal, inte, jmp, jpc };

struct Instruction {
  Function f;
  long l;
  long long a;
};

std::vector<Instruction> code;
constexpr long stacksize = 1L << 24;
long long s[stacksize];

// Follows `l` static links from the frame at `b`; level 0 gives `b` itself, the running
// procedure's own frame.
long base(long l, long b) {
  long b1 = b;
  while (l > 0) {
    b1 = static_cast<long>(s[b1]);
    l--;
  }
  return b1;
}

void interpret() {
  long p = 0, b = 1, t = 0;
  // The outermost frame's return address is 0, so its return sets p to 0 and ends the loop.
  s[1] = s[2] = s[3] = 0;
  do {
    Instruction i = code[static_cast<std::size_t>(p)];
    p++;
    switch (i.f) {
      case lit: t++; s[t] = i.a; break;
      case opr:
        switch (i.a) {
          // Drops the whole frame: with b = 6, t becomes 5, and s[8] and s[7] restore p and b.
          case 0: t = b - 1; p = static_cast<long>(s[t + 3]); b = static_cast<long>(s[t + 2]); break;
          case 1: s[t] = -s[t]; break;
          case 2: t--; s[t] = s[t] + s[t + 1]; break;
          case 3: t--; s[t] = s[t] - s[t + 1]; break;
          case 4: t--; s[t] = s[t] * s[t + 1]; break;
          case 5: t--; s[t] = s[t] / s[t + 1]; break;
          case 6: s[t] = s[t] % 2 != 0; break;
          case 8: t--; s[t] = s[t] == s[t + 1]; break;
          case 9: t--; s[t] = s[t] != s[t + 1]; break;
          case 10: t--; s[t] = s[t] < s[t + 1]; break;
          case 11: t--; s[t] = s[t] >= s[t + 1]; break;
          case 12: t--; s[t] = s[t] > s[t + 1]; break;
          case 13: t--; s[t] = s[t] <= s[t + 1]; break;
          case 14: t++; if (std::scanf("%lld", &s[t]) != 1) std::exit(3); break;
          case 15: std::printf("%lld\n", s[t]); t--; break;
        }
        break;
      case lod: t++; s[t] = s[base(i.l, b) + i.a]; break;
      case sto: s[base(i.l, b) + i.a] = s[t]; t--; break;
      case cal:
        // The links go above t without moving it; the callee's INT must count these three words in
        // its size.
        s[t + 1] = base(i.l, b);
        s[t + 2] = b;
        s[t + 3] = p;
        b = t + 1;
        p = static_cast<long>(i.a);
        break;
      case inte: t += static_cast<long>(i.a); break;
      case jmp: p = static_cast<long>(i.a); break;
      case jpc:
        if (s[t] == 0) p = static_cast<long>(i.a);
        // The condition is popped whether or not the jump is taken.
        t--;
        break;
    }
  } while (p != 0);
}

bool Load(const char* path) {
  // In the order of Function, because the matching index is cast to it.
  static const char* const names[] = {"LIT", "OPR", "LOD", "STO", "CAL", "INT", "JMP", "JPC"};
  std::FILE* file = std::fopen(path, "r");
  if (!file) return false;
  long index, level;
  long long address;
  char mnemonic[8];
  // The listed index is read but not used: position in `code` is what jumps address.
  while (std::fscanf(file, "%ld %7s %ld %lld", &index, mnemonic, &level, &address) == 4) {
    int f = 0;
    while (f < 8 && std::strcmp(names[f], mnemonic) != 0) ++f;
    if (f == 8) return false;
    code.push_back({static_cast<Function>(f), level, address});
  }
  std::fclose(file);
  return !code.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !Load(argv[1])) {
    std::fprintf(stderr, "usage: classic_machine CODE-LISTING\n");
    return 2;
  }
  interpret();
  return 0;
}
