// The platform on Linux and other POSIX systems.
#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/capacities.h"
#include "platform/dos_path.h"
#include "platform/platform.h"
#include "platform/shell_quote.h"

extern char** environ;

namespace {

std::vector<std::string> g_params;

// Console output is buffered and written out before anything waits; it
// goes to standard output, or to standard error while errors are written.
char g_out[4096];
size_t g_outFill = 0;
int g_outFd = STDOUT_FILENO;

void FlushConsole() {
  size_t done = 0;
  while (done < g_outFill) {
    ssize_t n = write(g_outFd, g_out + done, g_outFill - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // output errors are ignored
    done += static_cast<size_t>(n);
  }
  g_outFill = 0;
}

void SetHandler(int sig, void (*handler)(int)) {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

// Terminal mode saved while the key pause has it in non-canonical mode, and
// the mode of the pause.
struct termios g_savedTermios;
struct termios g_pauseTermios;
volatile sig_atomic_t g_termiosChanged = 0;
// SIGTSTP's handling from before the pause, while the pause has its own.
struct sigaction g_stopBefore;
volatile sig_atomic_t g_stopTaken = 0;

// Ctrl-Z at the pause: the terminal gets its mode back while the program is
// stopped, and the pause's mode again once it goes on (SIGCONT).
void OnStop(int) {
  int savedErrno = errno;
  tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTermios);
  SetHandler(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  SetHandler(SIGTSTP, OnStop);
  tcsetattr(STDIN_FILENO, TCSANOW, &g_pauseTermios);
  errno = savedErrno;
}

// Async-signal-safe: the ending signals' handler calls it.
void RestoreTerminal() {
  if (g_stopTaken) {
    sigaction(SIGTSTP, &g_stopBefore, nullptr);
    g_stopTaken = 0;
  }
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
int g_childStatus = 0;  // as waitpid gave it; 0 when none was started

void OnEndWhileChildRuns(int sig) {
  g_endAfterChild = 1;
  if (g_child > 0) kill(g_child, sig);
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
    case EFBIG:  // past the file size limit (ulimit -f)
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

// Code points of the bytes 80h-FFh of code page 437.
const uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

size_t Utf8Of(uint16_t code, char* out) {
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (code >> 12));
  out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (code & 0x3F));
  return 3;
}

// The character set of the locale that LC_ALL, LC_CTYPE and LANG choose,
// asked once; the program itself keeps running in the C locale.
bool LocaleIsUtf8() {
  static int utf8 = -1;
  if (utf8 < 0) {
    utf8 = setlocale(LC_CTYPE, "") != nullptr && strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    setlocale(LC_CTYPE, "C");
  }
  return utf8 != 0;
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
  g_childStatus = 0;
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
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  // A name without a folder is searched on PATH, never taken from the current folder.
  bool searched = interpreter.find('/') == std::string::npos;
  int err = (searched ? posix_spawnp : posix_spawn)(&pid, interpreter.c_str(), nullptr, &attr,
                                                    argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (err != 0) return DosErrorOf(err);
  g_child = pid;
  if (g_endAfterChild) kill(pid, SIGTERM);  // a signal came before the child was known
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  g_child = 0;
  g_childStatus = status;
  return 0;
}

ChildEnd LastChildEnd() {
  if (g_endAfterChild) return ChildEnd::Stopped;
  int s = g_childStatus;
  if (WIFSIGNALED(s)) return WTERMSIG(s) == SIGINT || WTERMSIG(s) == SIGQUIT ? ChildEnd::Break : ChildEnd::Failed;
  int code = WEXITSTATUS(s);
  if (code == 0) return ChildEnd::Ok;
  return code == 128 + SIGINT || code == 128 + SIGQUIT ? ChildEnd::Break : ChildEnd::Failed;
}

void DescribeLastChildEnd(StrRef out) {
  std::string text = "exit status " + std::to_string(WEXITSTATUS(g_childStatus));
  if (WIFSIGNALED(g_childStatus)) {
    int sig = WTERMSIG(g_childStatus);
    static const struct { int number; const char* name; } kNames[] = {
#define SIGNAL_NAME(s) {s, #s}
        SIGNAL_NAME(SIGHUP),  SIGNAL_NAME(SIGINT),  SIGNAL_NAME(SIGQUIT), SIGNAL_NAME(SIGILL),
        SIGNAL_NAME(SIGTRAP), SIGNAL_NAME(SIGABRT), SIGNAL_NAME(SIGBUS),  SIGNAL_NAME(SIGFPE),
        SIGNAL_NAME(SIGKILL), SIGNAL_NAME(SIGUSR1), SIGNAL_NAME(SIGSEGV), SIGNAL_NAME(SIGUSR2),
        SIGNAL_NAME(SIGPIPE), SIGNAL_NAME(SIGALRM), SIGNAL_NAME(SIGTERM), SIGNAL_NAME(SIGXCPU),
        SIGNAL_NAME(SIGXFSZ), SIGNAL_NAME(SIGVTALRM), SIGNAL_NAME(SIGPROF), SIGNAL_NAME(SIGSYS),
#undef SIGNAL_NAME
    };
    text = "signal " + std::to_string(sig);  // one without a name here
    for (const auto& n : kNames)
      if (n.number == sig) text = std::string("signal ") + n.name;
  }
  AssignHost(out, text.data(), text.size());
}

void HandBackVectors() { SetBreakHandling(true); }
// A SIGTERM or SIGHUP that came while the child ran ends the run: the core
// tidies up on ChildEnd::Stopped (no stale macro file), then exits 255.
void RetakeVectors() { SetBreakHandling(false); }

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

void ConsoleSelectErrors(bool errors) {
  FlushConsole();
  g_outFd = errors ? STDERR_FILENO : STDOUT_FILENO;
}

void ConsoleWriteGlyph(char cp437) {
  uint8_t c = static_cast<uint8_t>(cp437);
  if (c < 0x80 || !LocaleIsUtf8()) {
    ConsoleWriteChar(cp437);
    return;
  }
  char utf8[3];
  size_t n = Utf8Of(kCp437High[c - 0x80], utf8);
  for (size_t i = 0; i < n; ++i) ConsoleWriteChar(utf8[i]);
}

StrView PackageVersion() { return Sv(ZODADUDI_VERSION); }

bool ConsoleInputStatus() {
  FlushConsole();
  // Nobody sees a prompt that does not reach a terminal: no wait for a key.
  if (!isatty(STDOUT_FILENO)) return true;
  if (isatty(STDIN_FILENO)) {
    if (!g_termiosChanged && tcgetattr(STDIN_FILENO, &g_savedTermios) == 0) {
      g_pauseTermios = g_savedTermios;
      g_pauseTermios.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
      g_pauseTermios.c_cc[VMIN] = 1;
      g_pauseTermios.c_cc[VTIME] = 0;
      // A SIGTSTP that was ignored stays so.
      if (sigaction(SIGTSTP, nullptr, &g_stopBefore) == 0 && g_stopBefore.sa_handler != SIG_IGN) {
        g_stopTaken = 1;
        SetHandler(SIGTSTP, OnStop);
      }
      g_termiosChanged = 1;
      tcsetattr(STDIN_FILENO, TCSANOW, &g_pauseTermios);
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

bool FindRegularFile(StrView name, StrRef found) {
  struct stat st;
  if (stat(HostName(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return StrAssign(found, name);
}

EntryKind KindOfName(StrView name) {
  struct stat st;
  if (lstat(HostName(name).c_str(), &st) != 0) return EntryKind::None;
  if (!S_ISREG(st.st_mode)) return EntryKind::Other;
  return st.st_uid == geteuid() ? EntryKind::RegularFile : EntryKind::Foreign;
}

int16_t RawCreateNew(StrView name) {
  return Handle(open(HostName(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666),
                false);
}

namespace {

// The folders of the working files, open for their locks and kept in the
// order of their device and inode numbers, so that two runs never wait for
// each other in a ring.
struct LockedFolder {
  dev_t dev;
  ino_t ino;
  int fd;
};
std::vector<LockedFolder> g_folders;
size_t g_foldersLocked = 0;
bool g_foldersOpen = false;

std::string FolderOf(const std::string& host) {
  size_t slash = host.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host.substr(0, slash);
}

void OpenWorkFolders(const StrView* names, uint8_t count) {
  g_foldersOpen = true;
  for (uint8_t i = 0; i < count; ++i) {
    // A folder that cannot be opened goes unlocked; its files' own calls
    // report what is wrong with it.
    int fd = open(FolderOf(HostName(names[i])).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    bool skip = fstat(fd, &st) != 0;  // one folder is locked once
    for (const LockedFolder& f : g_folders) skip = skip || (f.dev == st.st_dev && f.ino == st.st_ino);
    if (skip) {
      close(fd);
      continue;
    }
    g_folders.push_back(LockedFolder{st.st_dev, st.st_ino, fd});
  }
  std::sort(g_folders.begin(), g_folders.end(), [](const LockedFolder& a, const LockedFolder& b) {
    return a.dev != b.dev ? a.dev < b.dev : a.ino < b.ino;
  });
}

}  // namespace

bool LockWorkFolders(const StrView* names, uint8_t count, bool wait) {
  if (!g_foldersOpen) OpenWorkFolders(names, count);
  if (wait) FlushConsole();
  for (; g_foldersLocked < g_folders.size(); ++g_foldersLocked) {
    int rc;
    while ((rc = flock(g_folders[g_foldersLocked].fd, LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 &&
           errno == EINTR) {
    }
    if (rc != 0 && errno == EWOULDBLOCK && !wait) return false;
    // Any other failure (a file system without these locks): on unguarded.
  }
  return true;
}

bool LoneLineFeedEndsLine() { return true; }

void StartUp(int argc, char** argv) {
  // Each argument is one parameter as the shell gave it; empty ones are skipped.
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != 0) g_params.push_back(argv[i]);
  // Output errors on standard output are ignored, a closed pipe included.
  SetHandler(SIGPIPE, SIG_IGN);
  // A write past the file size limit fails (EFBIG) and is reported.
  SetHandler(SIGXFSZ, SIG_IGN);
  RetakeVectors();
}
