// The key pause and the screens on a terminal (a pseudo-terminal), the
// pause on other stdins and outputs, and Ctrl-C on a terminal while a
// compiler runs.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "e2e/harness.h"
#include "e2e/screens.h"

using namespace e2e;

namespace {

// Runs a bash script on a new pseudo-terminal with Z naming the program.
// typedAhead is written before the script starts; whenever the output shows
// trigger, reply is typed (once).
struct TerminalRun {
  std::string out;
  std::string atReply;  // the output when the reply was typed
};

TerminalRun OnTerminal(const std::string& script, const std::string& typedAhead,
                       const std::string& trigger = "", const std::string& reply = "") {
  int master;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    setenv("Z", ProgramPath().c_str(), 1);
    execl("/bin/bash", "bash", "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  TerminalRun run;
  if (!typedAhead.empty() && write(master, typedAhead.data(), typedAhead.size()) < 0) return run;
  std::string& out = run.out;
  bool replied = trigger.empty();
  time_t deadline = time(nullptr) + 20;
  for (;;) {
    pollfd pfd{master, POLLIN, 0};
    if (poll(&pfd, 1, 100) > 0) {
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;  // EIO: the terminal's last user has gone
      out.append(buf, static_cast<size_t>(n));
    }
    if (!replied && out.find(trigger) != std::string::npos) {
      usleep(300 * 1000);  // a program that does not wait would end meanwhile
      char buf[4096];
      ssize_t n;
      while (poll(&pfd, 1, 0) > 0 && (n = read(master, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
      run.atReply = out;
      replied = write(master, reply.data(), reply.size()) > 0;
    }
    if (time(nullptr) > deadline) {
      kill(pid, SIGKILL);
      out += "<timeout>";
      break;
    }
  }
  close(master);
  waitpid(pid, nullptr, 0);
  return run;
}

}  // namespace

TEST(Pause, TypedAheadKeyEndsThePauseAndIsDiscarded) {
  std::string out = OnTerminal(
      "\"$Z\" /Z; rc=$?; read -t 1 line; echo \"rc=$rc got[$line]\"", "k\n").out;
  EXPECT_NE(out.find("rc=129 got[]"), std::string::npos) << out;
}

// Nobody sees a prompt that goes to a file or a pipe: the pause writes what
// it writes after a key, throws away what was typed and does not wait,
// though the keyboard is there.
TEST(Pause, NoWaitWhenStandardOutputIsNoTerminal) {
  std::string out = OnTerminal(
      "cd \"$(mktemp -d)\"; unset LC_ALL LC_CTYPE LANG; \"$Z\" /S > screen; rc=$?; read -t 1 line; "
      "echo \"rc=$rc got[$line]\"; \"$Z\" /S | head -3; echo \"rc=${PIPESTATUS[0]}\"; "
      "cat screen", "k\n").out;
  // The terminal echoes the typed key before the script starts.
  EXPECT_EQ(out, CrLf("k\nrc=0 got[]\nZODADUDI Defaults:\n\nExtension   Command Line\nrc=0\n" +
                      DefaultsScreen()));
}

// The screens' own characters in UTF-8 on a terminal of a UTF-8 locale.
TEST(Pause, TheDefaultsScreenOnAUtf8Terminal) {
  std::string out = OnTerminal(
      "unset LC_ALL LC_CTYPE; LANG=C.UTF-8 \"$Z\" /S /Q-; echo \"rc=$?\"", "").out;
  EXPECT_EQ(out, CrLf(WithUtf8Rule(DefaultsScreen("", false)) + "rc=0\n"));
  // The pause of the screen with Q on waits for a key there.
  TerminalRun run = OnTerminal("unset LC_ALL LC_CTYPE; LANG=C.UTF-8 \"$Z\" /S; echo \"rc=$?\"", "",
                               "Press any key to continue ", "x");
  EXPECT_EQ(run.atReply.find("Error file:"), std::string::npos) << run.atReply;
  EXPECT_EQ(run.out, CrLf(WithUtf8Rule(DefaultsScreen()) + "rc=0\n"));
}

TEST(Pause, WaitsForAKeyOnATerminal) {
  TerminalRun run =
      OnTerminal("\"$Z\" /P+ /Z; echo \"rc=$?\"", "", "Press any key to continue ", "x");
  EXPECT_EQ(run.atReply.find("rc="), std::string::npos) << run.atReply;
  EXPECT_NE(run.out.find("Press any key to continue \r"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("rc=129"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("<timeout>"), std::string::npos) << run.out;
}

TEST(Pause, BreakDuringThePauseEndsWith255AndRestoresTheTerminal) {
  std::string out = OnTerminal(
      "\"$Z\" /Z; echo \"rc=$?\"; stty -a | tr ' ' '\\n' | grep -x -- '-\\?icanon'", "",
      "Press any key to continue ", "\x03").out;
  EXPECT_NE(out.find("rc=255"), std::string::npos) << out;
  EXPECT_NE(out.find("\nicanon"), std::string::npos) << out;
  EXPECT_EQ(out.find("-icanon"), std::string::npos) << out;
}

TEST(Pause, AnEndedOrPipedStdinDoesNotWait) {
  TempDir dir;
  WriteFile(dir / "keys", "typed ahead\n");
  for (std::string in : {std::string("/dev/null"), dir / "keys"}) {
    Result r = Invoke(Options{{"/Z"}, dir.path(), {}, "", in, 10});
    EXPECT_EQ(r.exitCode, 129) << in;
    EXPECT_EQ(r.out, Pause() + PosixUsageScreen()) << in;
    EXPECT_EQ(r.err, ErrorText("Unrecognized command switch \"Z\"")) << in;
  }
}

// Typed-ahead input of more than one read (4 KB) on a pipe is discarded
// whole at the pause: what is written after the run is read next.
TEST(Pause, AllTypedAheadInputOnAPipeIsDiscarded) {
  TempDir dir;
  Options o;
  o.program = "/bin/bash";
  o.cwd = dir.path();
  o.env["Z"] = ProgramPath();
  o.args = {"-c",
            "mkfifo keys && exec 3<>keys && head -c 10000 /dev/zero | tr '\\0' x >&3 && "
            "\"$Z\" /Z <&3 >/dev/null; echo \"rc=$?\"; printf END >&3; head -c 3 <&3"};
  Result r = Invoke(o);
  EXPECT_EQ(r.out, "rc=129\nEND");
}

// SIGTERM and SIGHUP during the pause on a terminal restore its mode.
TEST(Pause, TermOrHangupDuringThePauseRestoresTheTerminal) {
  for (const char* sig : {"TERM", "HUP"}) {
    std::string script = std::string("cd \"$(mktemp -d)\"; ") +
                         "( until stty -a </dev/tty 2>/dev/null | grep -q -- -icanon; do sleep 0.05; done; kill -" + sig +
                         " $(cat pid) ) & sh -c 'echo $$ > pid; exec \"$Z\" /Z'; echo \"rc=$?\"; "
                         "stty -a | tr ' ' '\\n' | grep -x -- '-\\?\\(icanon\\|echo\\)'";
    std::string out = OnTerminal(script, "").out;
    EXPECT_NE(out.find("rc=255"), std::string::npos) << sig << out;
    EXPECT_NE(out.find("\nicanon"), std::string::npos) << sig << out;
    EXPECT_NE(out.find("\necho"), std::string::npos) << sig << out;
    EXPECT_EQ(out.find("-icanon"), std::string::npos) << sig << out;
    EXPECT_EQ(out.find("-echo\r"), std::string::npos) << sig << out;
  }
}

// Ctrl-C while the compiler runs stops the compiler and the run: exit 255,
// the listing as the compiler left it, the old macro file emptied, no
// working file left.
TEST(Pause, CtrlCDuringACompileEndsTheRun) {
  TempDir dir;
  WriteScript(dir.Bin() + "/tpc", "echo 'FOO.PAS(3,4) Error: x'\necho compiling >&2\nsleep 30\n");
  WriteScript(dir.Bin() + "/QMAC", "echo ran > qmac.ran\n");
  WriteFile(dir / "ERRORS.MAC", "old");
  std::string out = OnTerminal("cd '" + dir.path() + "' && PATH='" + dir.Bin() +
                                   "':$PATH COMSPEC=/bin/sh \"$Z\" FOO.PAS; echo \"rc=$?\"",
                               "", "compiling", "\x03").out;
  EXPECT_EQ(out.find("<timeout>"), std::string::npos) << out;
  EXPECT_NE(out.find("rc=255"), std::string::npos) << out;
  EXPECT_EQ(out.find("ZODADUDI"), std::string::npos) << out;
  EXPECT_EQ(ReadFile(dir / "ERRORS.LST"), "FOO.PAS(3,4) Error: x\n");
  EXPECT_EQ(ReadFile(dir / "ERRORS.MAC"), "");
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"bin", "ERRORS.LST", "ERRORS.MAC"}));
}

namespace {

// Runs a bash script on a new pseudo-terminal, as OnTerminal does, with a
// list of replies: each is typed once the output shows its trigger, in turn.
std::string OnTerminalInSteps(const std::string& script,
                              const std::vector<std::pair<std::string, std::string>>& steps) {
  int master;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    setenv("Z", ProgramPath().c_str(), 1);
    execl("/bin/bash", "bash", "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string out;
  size_t step = 0, seen = 0;
  time_t deadline = time(nullptr) + 20;
  for (;;) {
    pollfd pfd{master, POLLIN, 0};
    if (poll(&pfd, 1, 100) > 0) {
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    if (step < steps.size()) {
      size_t at = out.find(steps[step].first, seen);
      if (at != std::string::npos) {
        seen = at + steps[step].first.size();
        if (write(master, steps[step].second.data(), steps[step].second.size()) <= 0) break;
        ++step;
      }
    }
    if (time(nullptr) > deadline) {
      kill(pid, SIGKILL);
      out += "<timeout>";
      break;
    }
  }
  close(master);
  waitpid(pid, nullptr, 0);
  return out;
}

}  // namespace

// Ctrl-Z at the pause: while the program is stopped the terminal has its
// mode back (the shell echoes); once continued, the pause has its own mode
// again and a key ends it.
TEST(Pause, CtrlZAtThePauseGivesTheTerminalBackWhileStopped) {
  std::string script =
      "set -m\n"
      "\"$Z\" /P+ /Z; echo \"rc=$?\"\n"
      "stty -a | tr ' ' '\\n' | grep -x -- '-\\?\\(icanon\\|echo\\)'\n"
      "( until stty -a </dev/tty 2>/dev/null | grep -q -- -icanon; do sleep 0.05; done; "
      "echo RAW-AGAIN ) &\n"
      "fg >/dev/null; echo \"rc=$?\"\n";
  std::string out = OnTerminalInSteps(
      script, {{"Press any key to continue ", "\x1a"}, {"RAW-AGAIN", "x"}});
  size_t stopped = out.find("rc=148"), again = out.find("RAW-AGAIN");
  ASSERT_NE(stopped, std::string::npos) << out;
  ASSERT_NE(again, std::string::npos) << out;
  std::string whileStopped = out.substr(stopped, again - stopped);
  EXPECT_NE(whileStopped.find("\nicanon"), std::string::npos) << out;
  EXPECT_NE(whileStopped.find("\necho"), std::string::npos) << out;
  EXPECT_EQ(whileStopped.find("-icanon"), std::string::npos) << out;
  EXPECT_EQ(whileStopped.find("-echo"), std::string::npos) << out;
  std::string after = out.substr(again);
  EXPECT_NE(after.find("\r                         \r"), std::string::npos) << out;
  EXPECT_NE(after.find("rc=129"), std::string::npos) << out;
  EXPECT_EQ(out.find("<timeout>"), std::string::npos) << out;
}
