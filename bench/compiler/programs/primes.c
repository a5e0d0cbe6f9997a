/*
 * Counts primes below limit by trial division; a divisor found sets d to n, ending the inner loop.
 */
#include <stdint.h>
#include <stdio.h>

#define limit 2500000
static int64_t n, count, d, prime;

int main(void) {
  count = 0; n = 2;
  while (n < limit) {
    prime = 1; d = 2;
    while (d * d <= n) {
      if (n / d * d == n) { prime = 0; d = n; }
      d = d + 1;
    }
    if (prime == 1) count = count + 1;
    n = n + 1;
  }
  printf("%lld\n", (long long)count);
  return 0;
}
