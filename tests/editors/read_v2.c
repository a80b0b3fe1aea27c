/*
 * Puts an undeclared name in a function whose name holds a digit.
 */
#include <stdio.h>

int read_v2(int n) {
  int values[16];
  return values[n] + missing;
}
