/*
 * Checks how one command line is shown on the console and handed to the interpreter named by
 * COMSPEC, and how a failed start is reported. The simulated machine records each execution and
 * can return a chosen DOS error through onExecute, so no real process runs.
 */
#include <gtest/gtest.h>

#include "commands/commands.h"
#include "config/config.h"
#include "run/run_state.h"
#include "sim/sim.h"

TEST(RunCommand, ShowsTheLineThenRunsTheInterpreterWithSlashC) {
  sim::Reset();
  sim::M().env["COMSPEC"] = "C:\\COMMAND.COM";
  RunCommandLine(Sv("tasm C:\\SRC\\FOO.ASM >.\\ERRORS.LST"));
  EXPECT_EQ(sim::M().console, "tasm C:\\SRC\\FOO.ASM >.\\ERRORS.LST\r\n\r\n");
  ASSERT_EQ(sim::M().executions.size(), 1u);
  EXPECT_EQ(sim::M().executions[0].path, "C:\\COMMAND.COM");
  EXPECT_EQ(sim::M().executions[0].tail, "/Ctasm C:\\SRC\\FOO.ASM >.\\ERRORS.LST");
  EXPECT_EQ(g_run.exitCode, 0);
}

TEST(RunCommand, EmptyLineAndTheTailLimit) {
  sim::Reset();
  sim::M().env["COMSPEC"] = "C:\\COMMAND.COM";
  RunCommandLine(Sv(""));
  EXPECT_EQ(sim::M().console, "\r\n\r\n");
  EXPECT_EQ(sim::M().executions.at(0).tail, "/C");
  std::string line(127, 'x');
  RunCommandLine(Sv(line.c_str()));
  // "/C" takes two of the 126 characters that fit in a DOS command tail beside its count byte and
  // closing CR, so 124 of the 127 remain.
  EXPECT_EQ(sim::M().executions.at(1).tail, "/C" + line.substr(0, 124));
}

TEST(RunCommand, FailuresToStart) {
  // Error 8 has its own message; the other codes tried share one, and each sets exit code 129.
  struct Case { uint16_t dosError; const char* message; } cases[] = {
      {8, "ZODADUDI Error:  Not enough memory to execute command line\r\n\a"},
      {2, "ZODADUDI Error:  DOS error on execution of target command line\r\n\a"},
      {11, "ZODADUDI Error:  DOS error on execution of target command line\r\n\a"},
  };
  for (const Case& c : cases) {
    sim::Reset();
    g_config.p = 0;
    sim::M().env["COMSPEC"] = "C:\\COMMAND.COM";
    sim::M().onExecute = [&](const sim::Execution&) { return c.dosError; };
    RunCommandLine(Sv("x"));
    EXPECT_EQ(sim::M().console, std::string("x\r\n\r\n") + c.message);
    EXPECT_EQ(g_run.exitCode, 129);
  }
  sim::Reset();
  g_config.p = 0;
  RunCommandLine(Sv("x"));  // COMSPEC unset
  EXPECT_EQ(g_run.exitCode, 129);
  // The start is still attempted with an empty path, and its failure sets the exit code.
  EXPECT_EQ(sim::M().executions.at(0).path, "");
}
