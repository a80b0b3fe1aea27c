// The platform on Linux and other POSIX systems.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/capacities.h"
#include "platform/dos_path.h"
#include "platform/platform.h"
#include "platform/shell_quote.h"

extern char** environ;

namespace {

std::vector<std::string> g_params;

// Console output is buffered and written out before anything waits.
char g_out[4096];
size_t g_outFill = 0;

void FlushConsole() {
  size_t done = 0;
  while (done < g_outFill) {
    ssize_t n = write(STDOUT_FILENO, g_out + done, g_outFill - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // output errors are ignored
    done += static_cast<size_t>(n);
  }
  g_outFill = 0;
}

// Terminal mode saved while the key pause has it in non-canonical mode.
struct termios g_savedTermios;
volatile sig_atomic_t g_termiosChanged = 0;

void RestoreTerminal() {
  if (g_termiosChanged) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTermios);
    g_termiosChanged = 0;
  }
}

// The run's own temporary files, removed when a signal ends the run. Fixed
// slots, so that the handler needs no allocation.
const int kTempSlots = 2;
char g_tempNames[kTempSlots][cap::kFileName + 1];
volatile sig_atomic_t g_tempUsed[kTempSlots];

void ForgetTemp(const std::string& host) {
  for (int i = 0; i < kTempSlots; ++i)
    if (g_tempUsed[i] && host == g_tempNames[i]) g_tempUsed[i] = 0;
}

void RememberTemp(const std::string& host) {
  ForgetTemp(host);
  for (int i = 0; i < kTempSlots; ++i) {
    if (g_tempUsed[i] || host.size() > cap::kFileName) continue;
    memcpy(g_tempNames[i], host.c_str(), host.size() + 1);
    g_tempUsed[i] = 1;
    return;
  }
}

// Only async-signal-safe calls from here on.
[[noreturn]] void EndBySignal() {
  for (int i = 0; i < kTempSlots; ++i)
    if (g_tempUsed[i]) unlink(g_tempNames[i]);
  RestoreTerminal();
  _exit(255);
}

void OnBreak(int) { EndBySignal(); }

// While a child runs, SIGTERM and SIGHUP go on to it; the run ends once it has.
volatile pid_t g_child = 0;
volatile sig_atomic_t g_endAfterChild = 0;

void OnEndWhileChildRuns(int sig) {
  g_endAfterChild = 1;
  if (g_child > 0) kill(g_child, sig);
}

void SetHandler(int sig, void (*handler)(int)) {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

void SetBreakHandling(bool childRuns) {
  SetHandler(SIGINT, childRuns ? SIG_IGN : OnBreak);
  SetHandler(SIGQUIT, childRuns ? SIG_IGN : OnBreak);
  SetHandler(SIGTERM, childRuns ? OnEndWhileChildRuns : OnBreak);
  SetHandler(SIGHUP, childRuns ? OnEndWhileChildRuns : OnBreak);
}

// Every name handed to the file system has its backslashes turned into '/'.
std::string HostName(StrView name) {
  std::string s(name.data, name.len);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// A host string into out; false when it does not fit.
bool AssignHost(StrRef out, const char* text, size_t n) {
  if (n > out.cap) {
    StrAssign(out, StrView{text, out.cap});
    return false;
  }
  return StrAssign(out, StrView{text, static_cast<uint16_t>(n)});
}

uint16_t DosErrorOf(int err, bool reading = false) {
  switch (err) {
    case ENOMEM:
    case EAGAIN:
      return 8;
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
      return 5;
    case EBADF:
      return 6;
    case ENOEXEC:
      return 11;
    case EXDEV:
      return 17;
    case EROFS:
      return 19;
    case EIO:
      return reading ? 30 : 29;
    case ENOSPC:
    case EDQUOT:
      return 39;
    case EEXIST:
      return 80;
    case ELOOP:
    case EISDIR:
      return kErrNotRegularFile;
    default:
      return 31;
  }
}

uint16_t g_lastError = 0;

// Notes errno of a failed call as a DOS code; gives false for the caller.
bool Failed(bool reading = false) {
  g_lastError = DosErrorOf(errno, reading);
  return false;
}

}  // namespace

int16_t ParamCount() {
  return g_params.size() > 32767 ? 32767 : static_cast<int16_t>(g_params.size());
}

bool ParamStr(int16_t index, StrRef out) {
  out.SetLen(0);
  if (index < 1 || static_cast<size_t>(index) > g_params.size()) return true;
  const std::string& p = g_params[static_cast<size_t>(index - 1)];
  return AssignHost(out, p.data(), p.size());
}

bool GetEnvVar(const char* name, StrRef out) {
  out.SetLen(0);
  const char* v = getenv(name);
  if (v == nullptr) return true;
  return AssignHost(out, v, strlen(v));
}

bool IsDirSeparator(char c) { return c == '/' || c == '\\'; }

bool ExpandFullPath(StrView name, StrRef out) {
  std::string cwd;
  if (name.len == 0 || !IsDirSeparator(name.data[0])) {
    std::vector<char> buf(4096);
    while (getcwd(buf.data(), buf.size()) == nullptr && errno == ERANGE) buf.resize(buf.size() * 2);
    cwd = buf.data();
  }
  bool whole = cwd.size() <= cap::kFileName;
  if (!whole) cwd.resize(cap::kFileName);
  return NormalizePath(StrView{"", 0}, StrView{cwd.data(), static_cast<uint16_t>(cwd.size())},
                       name, '/', false, out) && whole;
}

uint16_t FindFirstAny(StrView name) {
  struct stat st;
  if (lstat(HostName(name).c_str(), &st) == 0) return 0;
  return errno == ENOTDIR ? 3 : 2;
}

uint16_t ExecuteProgram(StrView path, StrView tail) {
  FlushConsole();
  // Without COMSPEC the POSIX command interpreter, as system() takes it.
  std::string interpreter = path.len == 0 ? std::string("/bin/sh") : HostName(path);
  std::string rest(tail.data, tail.len);
  std::vector<std::string> args{interpreter};
  if (rest.size() >= 2 && rest[0] == '/' && (rest[1] == 'C' || rest[1] == 'c')) {
    args.push_back("-c");
    args.push_back(rest.substr(2));
  } else if (!rest.empty()) {
    args.push_back(rest);
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);

  // The child gets the default handling of every signal we touch: an
  // ignored one would stay ignored across exec.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGHUP);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  int err = posix_spawn(&pid, interpreter.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (err != 0) return DosErrorOf(err);
  g_child = pid;
  if (g_endAfterChild) kill(pid, SIGTERM);  // a signal came before the child was known
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  g_child = 0;
  return 0;
}

void HandBackVectors() { SetBreakHandling(true); }
void RetakeVectors() {
  SetBreakHandling(false);
  if (g_endAfterChild) EndBySignal();
}

bool AppendCommandValue(StrRef out, StrView value, bool isFileName) {
  return AppendShellValue(out, value, isFileName);
}

void ConsoleWrite(StrView text) {
  for (uint16_t i = 0; i < text.len; ++i) ConsoleWriteChar(text.data[i]);
}

void ConsoleWriteChar(char c) {
  if (g_outFill == sizeof g_out) FlushConsole();
  g_out[g_outFill++] = c;
}

void ConsoleLineEnd() { ConsoleWriteChar('\n'); }

bool ConsoleInputStatus() {
  FlushConsole();
  if (isatty(STDIN_FILENO)) {
    if (!g_termiosChanged && tcgetattr(STDIN_FILENO, &g_savedTermios) == 0) {
      struct termios raw = g_savedTermios;
      raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      g_termiosChanged = 1;
      tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
  }
  // Blocks until a key (or the end of the input) arrives; a closed or ended
  // stdin answers at once, since no key can ever come.
  struct pollfd pfd{STDIN_FILENO, POLLIN, 0};
  while (poll(&pfd, 1, -1) < 0 && errno == EINTR) {
  }
  return true;
}

void FlushKeyboardAndWrite(char c) {
  if (isatty(STDIN_FILENO)) {
    tcflush(STDIN_FILENO, TCIFLUSH);
  } else {
    int flags = fcntl(STDIN_FILENO, F_GETFL);
    if (flags >= 0) {
      fcntl(STDIN_FILENO, F_SETFL, flags | O_NONBLOCK);
      char buf[4096];
      while (read(STDIN_FILENO, buf, sizeof buf) > 0) {
      }
      fcntl(STDIN_FILENO, F_SETFL, flags);
    }
  }
  RestoreTerminal();
  ConsoleWriteChar(c);
  FlushConsole();
}

void ExitProcess(uint8_t code) {
  FlushConsole();
  RestoreTerminal();
  exit(code);
}

namespace {

// A descriptor as a handle; -1 (the error noted) on failure or past the range.
int16_t Handle(int fd, bool reading) {
  if (fd < 0) return Failed(reading), -1;
  if (fd > 32767) {
    close(fd);
    g_lastError = 4;
    return -1;
  }
  return static_cast<int16_t>(fd);
}

}  // namespace

uint16_t RawLastError() { return g_lastError; }

int16_t RawOpenRead(StrView name) {
  return Handle(open(HostName(name).c_str(), O_RDONLY | O_CLOEXEC), true);
}

int16_t RawCreate(StrView name) {
  return Handle(open(HostName(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666),
                false);
}

int16_t RawCreateTemp(StrView name) {
  std::string host = HostName(name);
  struct stat st;
  if (lstat(host.c_str(), &st) == 0) {
    // A leftover regular file of our own goes; a link, a folder or another
    // user's file stays and is refused.
    if (!S_ISREG(st.st_mode)) {
      g_lastError = kErrNotRegularFile;
      return -1;
    }
    if (st.st_uid == getuid() && unlink(host.c_str()) != 0) return Failed(), -1;
  }
  // The ending signals wait until the file is known, so that a file made
  // is always one the handler removes.
  sigset_t ending, before;
  sigemptyset(&ending);
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&ending, sig);
  sigprocmask(SIG_BLOCK, &ending, &before);
  int16_t h = Handle(open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666), false);
  if (h >= 0) RememberTemp(host);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return h;
}

bool RenameReplaces() { return true; }

// The text files' own 32 KB buffers serve.
char* TakePassMemory(uint16_t, uint16_t* bytes) {
  *bytes = 0;
  return nullptr;
}
void GivePassMemoryBack() {}

int16_t RawRead(int16_t handle, char* buf, uint16_t count) {
  if (count > 32767) count = 32767;
  for (;;) {
    ssize_t n = read(handle, buf, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failed(true), -1;
    return static_cast<int16_t>(n);
  }
}

bool RawWrite(int16_t handle, const char* buf, uint16_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = write(handle, buf + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failed();
    if (n == 0) {
      g_lastError = 39;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

int16_t RawReadAt(int16_t handle, FileOffset offset, char* buf, uint16_t count) {
  if (count > 32767) count = 32767;
  for (;;) {
    ssize_t n = pread(handle, buf, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failed(true), -1;
    return static_cast<int16_t>(n);
  }
}

// Inside the kernel, without the bytes passing through the program; any
// failure leaves the rest to the copy through memory, which names it.
FileOffset RawCopyRange(int16_t from, FileOffset offset, int16_t to, FileOffset count) {
  const FileOffset kMost = 1 << 30;
  off_t at = static_cast<off_t>(offset);
  ssize_t n;
  do {
    n = copy_file_range(from, &at, to, nullptr, static_cast<size_t>(count < kMost ? count : kMost), 0);
  } while (n < 0 && errno == EINTR);
  return n > 0 ? static_cast<FileOffset>(n) : 0;
}

// A close interrupted by a signal has still released the descriptor on Linux.
bool RawClose(int16_t handle) { return close(handle) == 0 || errno == EINTR || Failed(); }

bool RawDelete(StrView name) {
  std::string host = HostName(name);
  if (unlink(host.c_str()) != 0) return Failed();
  ForgetTemp(host);
  return true;
}

bool RawRename(StrView from, StrView to) {
  std::string host = HostName(from);
  if (rename(host.c_str(), HostName(to).c_str()) != 0) return Failed();
  ForgetTemp(host);
  return true;
}

EntryKind KindOfEntry(StrView name) {
  struct stat st;
  if (stat(HostName(name).c_str(), &st) != 0) return EntryKind::None;
  return S_ISREG(st.st_mode) ? EntryKind::RegularFile : EntryKind::Other;
}

bool LoneLineFeedEndsLine() { return true; }

void StartUp(int argc, char** argv) {
  // Each argument is one parameter as the shell gave it; empty ones are skipped.
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != 0) g_params.push_back(argv[i]);
  // Output errors on standard output are ignored, a closed pipe included.
  SetHandler(SIGPIPE, SIG_IGN);
  RetakeVectors();
}
