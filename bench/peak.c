/* peak COMMAND [ARG...]: runs the command and prints the peak resident
   memory, in KB, of the largest process it waited for. */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) < 0) return 2;
  struct rusage children;
  getrusage(RUSAGE_CHILDREN, &children);
  fprintf(stderr, "%ld\n", children.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
