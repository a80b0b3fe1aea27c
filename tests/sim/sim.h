// A simulated DOS machine for the core's tests: drives with a current
// directory each, files in memory, an environment, a keyboard queue, captured
// console output and an execution hook.
#ifndef ZODADUDI_TESTS_SIM_SIM_H
#define ZODADUDI_TESTS_SIM_SIM_H

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/short_string.h"

namespace sim {

struct Execution {
  std::string path;
  std::string tail;
};

struct Machine {
  std::string commandTail;
  std::map<std::string, std::string> env;
  char currentDrive = 'C';
  std::map<char, std::string> currentDir;     // without the drive: "\SRC"
  std::map<std::string, std::string> files;   // full upper-case path -> bytes
  std::set<std::string> directories;          // full upper-case paths
  std::set<std::string> failCreate;           // creating these fails
  std::set<std::string> failWrite;            // writing to these fails
  std::set<std::string> failOpen;             // opening these to read fails
  std::set<std::string> failClose;            // closing these fails
  std::set<std::string> failDelete;           // deleting these fails
  std::set<std::string> failRename;           // renaming these to another name fails
  size_t failReadAfter = static_cast<size_t>(-1);  // reads past this offset fail
  // The DOS error code of a planted failure; 0: the usual code of the call
  // (create 5, write 39, read 30, close 6, delete 5, rename 5).
  uint16_t failCode = 0;
  std::vector<std::string> findFirstCalls;    // names searched, as given
  std::function<uint16_t(const Execution&)> onExecute;
  // The pass's memory: how much may be taken (none by default), what is
  // taken now, and whether a child ever started while it was held.
  size_t passMemoryLimit = 0;
  std::vector<char> passMemory;
  bool executedWithPassMemory = false;
  int passMemoryTakes = 0;
  // A copy inside the system (RawCopyRange) of at most this many bytes a
  // call; 0: none, as on DOS. How many such calls copied.
  size_t systemCopyPart = 0;
  int systemCopies = 0;
  // A line feed on its own ends a line, as on POSIX.
  bool loneLineFeed = false;
  // Bytes written to each file, and the most one read asked for.
  std::map<std::string, size_t> bytesWritten;
  size_t largestRead = 0;
  std::vector<Execution> executions;
  std::deque<char> keys;
  bool waitedWithoutKey = false;
  std::string console;
};

Machine& M();
// A fresh machine in C:\SRC, the shipped block and a reset run state.
void Reset();
// The full name as the program expands it (no 8.3 cut).
std::string Expanded(const std::string& name);
// The full name the simulated file system uses for name: expanded, each part
// cut to 8.3 as DOS stores it.
std::string FullName(const std::string& name);

std::string S(StrView v);
template <typename T>
std::string S(const T& shortString) {
  return S(shortString.View());
}

}  // namespace sim

#endif
