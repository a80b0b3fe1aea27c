// Running the built program as a user does: a temp folder, an environment of
// our choosing, stdin from a file or /dev/null, exact bytes of the output.
#ifndef ZODADUDI_TESTS_E2E_HARNESS_H
#define ZODADUDI_TESTS_E2E_HARNESS_H

#include <map>
#include <string>
#include <vector>

namespace e2e {

const char* const kUnset = "\x01unset";

struct Options {
  std::vector<std::string> args;
  std::string cwd;
  // Added to a base of PATH (the folder's bin first), COMSPEC=/bin/sh and
  // XDG_CONFIG_HOME=cwd (no HOME); kUnset removes a variable.
  std::map<std::string, std::string> env;
  std::string program;     // default: the built zodadudi
  std::string stdinFile;   // default: /dev/null
  int timeoutSeconds = 60;
};

struct Result {
  int exitCode = -1;  // -1: killed by a signal or the timeout
  std::string out;
  std::string err;
};

Result Invoke(const Options& options);

// A fresh folder whose path holds no dot, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // The folder's bin, first on PATH: stand-in programs go there.
  std::string Bin() const { return path_ + "/bin"; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
// Writes an executable /bin/sh script.
void WriteScript(const std::string& path, const std::string& body);
std::string ProgramPath();
// A copy of the built program whose configuration block can be patched.
std::string CopyProgram(const TempDir& dir);
// Starts a program in the background in cwd, stdin from /dev/null, stdout
// into out and stderr into err ("" for /dev/null; the same name for one
// file); with newGroup in a process group of its own. Gives its pid.
int StartInBackground(const std::string& cwd, const std::vector<std::string>& argv,
                      const std::vector<std::string>& env, const std::string& out,
                      const std::string& err, bool newGroup = false);
// Its exit code; -1 for a signal, or when it still runs after 30 s (then it
// is killed).
int ExitCodeWithin30s(int pid);

// A copy of the built program in dir with presets/posix.toml installed;
// empty (and a test failure) when the installer refused.
std::string PosixProgram(const TempDir& dir);
// Offset of the configuration block in a program file (the start marker's
// length byte), or -1 when the marker is not there exactly once.
long FindBlock(const std::string& image);
void PatchFile(const std::string& path, long offset, const std::string& bytes);
// Patches bytes at an offset inside the configuration block of a program file;
// throws when the block is not there exactly once.
void PatchBlock(const std::string& path, long offset, const std::string& bytes);
// A string field as stored: length byte, then the text.
std::string Field(const std::string& text);

std::string Lines(const std::vector<std::string>& lines);  // each ended by LF

// The first line of the POSIX preset's error list: Emacs opens the list in
// compilation-mode by it.
const char* const kListHeader = "-*- mode: compilation -*-\n";

// Runs o's program (default: the built one) under strace so that its n-th
// write to path fails with ENOSPC, as on a disk that fills up; the writes to
// path go to log. Needs /usr/bin/strace.
void FailNthWrite(Options& o, const std::string& path, int n, const std::string& log);
// Whether log shows a write that succeeded and then the write that failed.
bool FailedMidWrite(const std::string& log);
// Runs a headless DOSBox on conf, its output into log. The batch it runs
// leaves a marker as each case begins (the line DosMark gives, a line of
// MARKS.TXT in the folder drive, mounted as C:); a DOSBox that leaves no new
// one for quietSeconds hangs and is ended. Returns "" when DOSBox ended by
// itself with status 0 after the marker "END", else what went wrong, naming
// the case it was in.
std::string RunDosBox(const std::string& drive, const std::string& conf, const std::string& log,
                      int quietSeconds = 30);
// The batch line that leaves the marker of a case.
std::string DosMark(const std::string& name);

}  // namespace e2e

#endif
