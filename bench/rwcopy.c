/* rwcopy FROM TO: the floor of a listing pass that copies. Reads FROM and
   writes its bytes to a new file beside TO through one buffer of the size
   the program's text files read with, then renames that file over TO. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#ifndef BUFFER
#define BUFFER 32752
#endif

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  char temp[4096];
  snprintf(temp, sizeof temp, "%s.rw", argv[2]);
  int in = open(argv[1], O_RDONLY);
  int out = open(temp, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (in < 0 || out < 0) return 2;
  static char buf[BUFFER];
  ssize_t n;
  while ((n = read(in, buf, sizeof buf)) > 0)
    if (write(out, buf, (size_t)n) != n) return 2;
  if (n < 0 || close(out) != 0 || close(in) != 0) return 2;
  return rename(temp, argv[2]) == 0 ? 0 : 2;
}
