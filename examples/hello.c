/*
 * One main function built around a single printf greeting call.
 */
#include <stdio.h>

int main(void) {
  int count = 3
  printf("Hello %d\n", cuont);
  return 0;
}
