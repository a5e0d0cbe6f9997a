/*
 * Prints Fibonacci number 40 by double recursion on globals; each call restores n.
 */
#include <stdint.h>
#include <stdio.h>

static int64_t n, r;

static void fib(void) {
  int64_t a;
  if (n < 2) {
    r = n;
  } else {
    n = n - 1; fib(); a = r;
    n = n - 1; fib(); r = r + a;
    n = n + 2;
  }
}

int main(void) {
  n = 40; fib(); printf("%lld\n", (long long)r);
  return 0;
}
