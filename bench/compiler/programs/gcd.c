/*
 * Sums the greatest common divisors, by repeated subtraction, of all pairs from 1 to 3000.
 */
#include <stdint.h>
#include <stdio.h>

static int64_t a, b, x, y, s;

int main(void) {
  s = 0; x = 1;
  while (x <= 3000) {
    y = 1;
    while (y <= 3000) {
      a = x; b = y;
      while (a != b)
        if (a > b) a = a - b; else b = b - a;
      s = s + a;
      y = y + 1;
    }
    x = x + 1;
  }
  printf("%lld\n", (long long)s);
  return 0;
}
