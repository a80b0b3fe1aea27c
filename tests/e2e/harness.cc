/*
 * Runs programs as child processes in a chosen folder and environment, and hands tests their exit
 * codes and exact output. Invoke builds the environment, forks, drains both output pipes until
 * they close or the deadline passes, then reaps the child; StartInBackground and ExitCodeWithin30s
 * split such a run into two calls. FindBlock gives the base to which PatchBlock adds its offsets
 * before PatchFile writes. FailNthWrite rewrites an Options ahead of Invoke, and the log of that
 * run is what FailedMidWrite judges. RunDosBox watches a marker file instead of pipes to tell
 * progress from a hang.
 */
#include "e2e/harness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace e2e {

std::string ProgramPath() { return ZODADUDI_PROGRAM; }

TempDir::TempDir() {
  // A writable array, because mkdtemp puts the chosen name in place of the six X.
  char tmpl[] = "/tmp/zodadudi-testXXXXXX";
  if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = tmpl;
  mkdir(Bin().c_str(), 0755);
}

TempDir::~TempDir() {
  // Tests may take permissions away from folders, and rm could not empty those; chmod gives them
  // back first.
  std::string cmd = "chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'";
  if (system(cmd.c_str()) != 0) {
  }
}

// A missing file reads as "" without an error; RunDosBox relies on this until the first marker is
// written.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link whose target is gone still counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

void WriteScript(const std::string& path, const std::string& body) {
  WriteFile(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
}

int StartInBackground(const std::string& cwd, const std::vector<std::string>& argv,
                      const std::vector<std::string>& env, const std::string& out,
                      const std::string& err, bool newGroup) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // Exit code 120 means the folder could not be entered, 121 that the program could not be
    // started. _exit keeps the child from running the test process's exit handlers.
    if (chdir(cwd.c_str()) != 0) _exit(120);
    int null = open("/dev/null", O_RDWR);
    int to = out.empty() ? null : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // One file for both streams is opened once: the shared descriptor has one offset, so neither
    // stream overwrites the other.
    int errTo = err.empty() ? null : err == out ? to : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(to, 1);
    dup2(errTo, 2);
    if (newGroup) setpgid(0, 0);
    execve(args[0], args.data(), envp.data());
    _exit(121);
  }
  // Set on both sides of the fork, so that the group exists whichever process runs first.
  if (newGroup) setpgid(pid, pid);
  return pid;
}

int ExitCodeWithin30s(int pid) {
  int status = 0;
  // 3000 polls, 10 ms apart, make the 30 s.
  for (int i = 0; i < 3000; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(10 * 1000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

std::string PosixProgram(const TempDir& dir) {
  std::string posix = dir / "zodadudi-posix";
  std::string install = std::string("'") + ZODADUDI_INSTALLER + "' apply '" + ProgramPath() + "' '" +
                        ZODADUDI_SOURCE_DIR + "/presets/posix.toml' --output '" + posix + "'";
  if (system(install.c_str()) == 0) return posix;
  ADD_FAILURE() << install;
  return "";
}

// The file name is fixed: a second call with the same dir overwrites the first copy, patches
// included.
std::string CopyProgram(const TempDir& dir) {
  std::string copy = dir / "zodadudi-copy";
  WriteFile(copy, ReadFile(ProgramPath()));
  chmod(copy.c_str(), 0755);
  return copy;
}

long FindBlock(const std::string& image) {
  std::string marker = Field("**TEV 2.08** PATCH AREA>");
  // The search includes the length byte, 24 for this text, so the offset given is that of the
  // length byte and the text starts one later.
  size_t at = image.find(marker);
  if (at == std::string::npos || image.find(marker, at + 1) != std::string::npos) return -1;
  return static_cast<long>(at);
}

void PatchFile(const std::string& path, long offset, const std::string& bytes) {
  // Opening for both in and out keeps the existing bytes, where out alone would empty the file; it
  // also fails when the file is missing.
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(offset);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot patch " + path);
}

void PatchBlock(const std::string& path, long offset, const std::string& bytes) {
  long block = FindBlock(ReadFile(path));
  if (block < 0) throw std::runtime_error("no configuration block in " + path);
  PatchFile(path, block + offset, bytes);
}

std::string Field(const std::string& text) {
  // One byte holds the length, so text may have at most 255 bytes; 256 would be stored as 0.
  return std::string(1, static_cast<char>(text.size())) + text;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

void FailNthWrite(Options& o, const std::string& path, int n, const std::string& log) {
  // The traced program goes behind strace's own options and in front of its arguments, so
  // o.program has to be read here, before strace takes its place.
  std::vector<std::string> args = {"-o", log, "-e", "signal=none", "-e", "trace=write", "-P", path,
                                   "-e", "inject=write:error=ENOSPC:when=" + std::to_string(n),
                                   o.program.empty() ? ProgramPath() : o.program};
  args.insert(args.end(), o.args.begin(), o.args.end());
  o.args = args;
  o.program = "/usr/bin/strace";
  // LeakSanitizer cannot work under a tracer.
  o.env["ASAN_OPTIONS"] = "exitcode=86:detect_leaks=0";
}

bool FailedMidWrite(const std::string& log) {
  // log is the text of the trace, not the name of its file.
  std::istringstream in(log);
  bool written = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("write(", 0) != 0) continue;
    // The first injected failure decides: with n = 1 no write came before it and the answer is
    // false.
    if (line.find("(INJECTED)") != std::string::npos) return written;
    if (line.find(") = -1 ") == std::string::npos) written = true;
  }
  return false;
}

namespace {

std::vector<std::string> BuildEnv(const Options& o) {
  std::map<std::string, std::string> env;
  env["PATH"] = (o.cwd.empty() ? std::string() : o.cwd + "/bin:") + "/usr/bin:/bin";
  env["COMSPEC"] = "/bin/sh";
  // The user's settings file would be read below it: never a real home.
  if (!o.cwd.empty()) env["XDG_CONFIG_HOME"] = o.cwd;
  // In the sanitizer build a report must never pass for an ordinary exit code.
  env["ASAN_OPTIONS"] = "exitcode=86";
  env["UBSAN_OPTIONS"] = "exitcode=86:print_stacktrace=1";
  // Applied last, so a test can replace or remove the base variables too. The test process's own
  // environment is not passed on.
  for (const auto& kv : o.env) {
    if (kv.second == kUnset)
      env.erase(kv.first);
    else
      env[kv.first] = kv.second;
  }
  std::vector<std::string> out;
  for (const auto& kv : env) out.push_back(kv.first + "=" + kv.second);
  return out;
}

void Drain(int fd, std::string& into, bool& open) {
  char buf[65536];
  // One read per call, made after poll reported the pipe, so it does not wait. End of file or an
  // error closes the stream; an interrupted read leaves it open for the next round.
  ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0)
    into.append(buf, static_cast<size_t>(n));
  else if (n == 0 || errno != EINTR)
    open = false;
}

}  // namespace

Result Invoke(const Options& o) {
  std::vector<std::string> env = BuildEnv(o);
  std::string program = o.program.empty() ? ProgramPath() : o.program;
  std::vector<std::string> args = {program};
  args.insert(args.end(), o.args.begin(), o.args.end());

  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(120);
    int in = open(o.stdinFile.empty() ? "/dev/null" : o.stdinFile.c_str(), O_RDONLY);
    dup2(in, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    // A group of its own lets the timeout's kill reach the processes the program started as well.
    setpgid(0, 0);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(121);
  }
  // The parent's write ends must go, or the pipes would never report end of file and the loop
  // would run into the deadline.
  close(outPipe[1]);
  close(errPipe[1]);
  Result r;
  bool outOpen = true, errOpen = true;
  time_t deadline = time(nullptr) + o.timeoutSeconds;
  bool timedOut = false;
  while (outOpen || errOpen) {
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    // Wakes at least every 200 ms, so a silent program still meets the deadline check.
    int ready = poll(fds, 2, 200);
    if (ready > 0) {
      if (outOpen && (fds[0].revents & (POLLIN | POLLHUP))) Drain(outPipe[0], r.out, outOpen);
      if (errOpen && (fds[1].revents & (POLLIN | POLLHUP))) Drain(errPipe[0], r.err, errOpen);
    }
    if (time(nullptr) > deadline) {
      timedOut = true;
      kill(-pid, SIGKILL);
      break;
    }
  }
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // After a timeout or a signal, exitCode keeps its initial -1.
  if (!timedOut && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  if (r.err.find("Sanitizer") != std::string::npos || r.err.find("runtime error:") != std::string::npos)
    ADD_FAILURE() << "sanitizer report from " << program << ":\n" << r.err;
  return r;
}

// No blank before >>, since ECHO would write it into the marker and the comparison with "END" is
// exact.
std::string DosMark(const std::string& name) { return "ECHO " + name + ">>C:\\MARKS.TXT"; }

namespace {

double Seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The last marker left, "" for none.
std::string LastMark(const std::string& marks) {
  // Line ends are stripped first, so "A\r\nEND\r\n" gives "END" and not the empty text behind the
  // last line end.
  std::string text = ReadFile(marks);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  size_t start = text.find_last_of("\r\n");
  return start == std::string::npos ? text : text.substr(start + 1);
}

}  // namespace

std::string RunDosBox(const std::string& drive, const std::string& conf, const std::string& log,
                      int quietSeconds) {
  std::string marks = drive + "/MARKS.TXT";
  // An "END" left by an earlier run would otherwise pass for this one's.
  unlink(marks.c_str());
  pid_t pid = fork();
  if (pid < 0) return "cannot start DOSBox: fork failed";
  if (pid == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    execlp("dosbox", "dosbox", "-conf", conf.c_str(), "-exit", static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(pid, pid);
  std::string seen;
  double lastChange = Seconds();
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    std::string now = ReadFile(marks);
    // The whole text is compared, so a second marker of the same name counts as progress too.
    if (now != seen) {
      seen = now;
      lastChange = Seconds();
    } else if (Seconds() - lastChange > quietSeconds) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      std::string last = LastMark(marks);
      return "DOSBox left no new marker for " + std::to_string(quietSeconds) +
             " s and was ended; the case it hung in: " + (last.empty() ? "(before the first case)" : last);
    }
    usleep(100 * 1000);
  }
  // The message shows the raw wait status: a dosbox that could not be started exits with 127,
  // which reads as 127 * 256 = 32512.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "DOSBox failed (status " + std::to_string(status) + ") in the case " + LastMark(marks);
  if (LastMark(marks) != "END") return "DOSBox ended in the case " + LastMark(marks) + ", before the batch's end";
  return "";
}

}  // namespace e2e
