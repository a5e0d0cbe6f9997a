/*
 * Runs 400 million inner rounds of arithmetic, with one subtraction enough to bring s back under
 * 1000000.
 */
#include <stdint.h>
#include <stdio.h>

static int64_t i, j, k, s;

int main(void) {
  s = 0; i = 0;
  while (i < 1000) {
    j = 0;
    while (j < 1000) {
      k = 0;
      while (k < 400) {
        s = s + i * j - k;
        if (s > 1000000) s = s - 999983;
        k = k + 1;
      }
      j = j + 1;
    }
    i = i + 1;
  }
  printf("%lld\n", (long long)s);
  return 0;
}
