/*
 * Computes Ackermann's function for 3 and 11 by recursion through globals; each call restores m,
 * but not n.
 */
#include <stdint.h>
#include <stdio.h>

static int64_t m, n, r;

static void ack(void) {
  int64_t saved;
  if (m == 0) {
    r = n + 1;
  } else if (n == 0) {
    m = m - 1; n = 1; ack(); m = m + 1;
  } else {
    saved = m;
    n = n - 1; ack();
    n = r; m = saved - 1; ack();
    m = saved;
  }
}

int main(void) {
  m = 3; n = 11; ack(); printf("%lld\n", (long long)r);
  return 0;
}
