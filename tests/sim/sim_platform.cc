/*
 * Answers the program's platform calls from one machine in memory, so a test can plant files,
 * failures and keys and read back what was done. File calls turn a name into a full 8.3 path, the
 * key into files and the sets of planted failures. An open file is a number that Get turns into an
 * entry of g_handles, which holds that path and a read position. A raw call that returns -1 or
 * false leaves a DOS code for RawLastError. Tests call Reset first, because the machine, the
 * handles, g_config and g_run outlive a test.
 */
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "config/config.h"
#include "run/run_state.h"
#include "platform/dos_path.h"
#include "platform/platform.h"
#include "sim/sim.h"

namespace sim {
namespace {

Machine g_machine;
// Copied before a test can change g_config, so that Reset can put the shipped block back.
const ConfigBlock kShipped = g_config;

// Holds the path, not the bytes: each call looks the file up again, so a read through a handle
// whose file was deleted fails with code 6.
struct Handle {
  std::string name;
  size_t pos = 0;
  bool open = false;
};
std::vector<Handle> g_handles;

void CurrentDir(char drive, StrRef out) {
  // A drive without an entry is at its root. The count test keeps operator[] from adding an entry
  // for a drive that was only asked about.
  std::string d = g_machine.currentDir.count(drive) ? g_machine.currentDir[drive] : "\\";
  StrAssign(out, StrView{d.data(), static_cast<uint16_t>(d.size())});
}

int16_t NewHandle(const std::string& name) {
  g_handles.push_back(Handle{name, 0, true});
  // Numbers start at 5, behind the five standard handles of DOS: the first entry makes the size 1,
  // and 1 + 4 is 5. Closed entries stay in place, so a number is not used again before Reset.
  return static_cast<int16_t>(g_handles.size() + 4);
}

// Gives null for a number that was not handed out or is closed. The pointer goes into g_handles
// and holds only until NewHandle adds an entry, which may move the vector.
Handle* Get(int16_t h) {
  size_t i = static_cast<size_t>(h - 5);
  if (h < 5 || i >= g_handles.size() || !g_handles[i].open) return nullptr;
  return &g_handles[i];
}

// Successful calls and Reset leave this as it is, so it means something only right after a failed
// call.
uint16_t g_lastError = 0;

// Notes a failure with the planted code or the call's usual one.
bool Fail(uint16_t usual) {
  g_lastError = g_machine.failCode != 0 ? g_machine.failCode : usual;
  return false;
}

}  // namespace

Machine& M() { return g_machine; }

// Restores g_config and g_run as well as the machine, so changes to flags, rows or planted
// failures must come after this call. Handles from before it are no longer valid.
void Reset() {
  g_machine = Machine{};
  g_machine.currentDir['C'] = "\\SRC";
  g_machine.directories.insert("C:\\SRC");
  g_handles.clear();
  g_config = kShipped;
  g_run = RunState{};
}

std::string Expanded(const std::string& name) {
  ShortString<255> out;
  DosExpandPath(StrView{name.data(), static_cast<uint16_t>(name.size())}, g_machine.currentDrive,
                CurrentDir, out.Ref());
  return S(out);
}

// Cuts the expanded name part by part. C:\SRC\LONGNAMEXY.PASCAL becomes C:\SRC\LONGNAME.PAS, so
// two long names can mean the same simulated file.
std::string FullName(const std::string& name) {
  // As DOS stores a name: each part cut to 8 characters and an extension of 3.
  std::string full, part;
  // The added backslash ends the last part, so it is stored by the same branch as the others.
  for (char c : Expanded(name) + "\\") {
    if (c != '\\') {
      part += c;
      continue;
    }
    size_t dot = part.find('.');
    std::string base = part.substr(0, dot), ext = dot == std::string::npos ? "" : part.substr(dot);
    if (base.find(':') == std::string::npos) base = base.substr(0, 8);
    // Four characters of ext are the dot and the three behind it.
    full += base + ext.substr(0, 4) + "\\";
    part.clear();
  }
  // Drops the backslash that came with the last part. For a root, the empty part behind "C:\" has
  // added a second one, so "C:\" keeps its own.
  full.pop_back();
  return full;
}

std::string S(StrView v) { return std::string(v.data, v.len); }

}  // namespace sim

using sim::g_machine;

int16_t ParamCount() {
  int16_t n = 0;
  const std::string& t = g_machine.commandTail;
  // Counts the characters that begin a word: those above a blank at the start of the tail or
  // behind a blank or control character. The casts make bytes from 0x80 up count as text where
  // char is signed.
  for (size_t i = 0; i < t.size(); ++i)
    if (static_cast<unsigned char>(t[i]) > 0x20 &&
        (i == 0 || static_cast<unsigned char>(t[i - 1]) <= 0x20))
      ++n;
  return n;
}

// Words count from 1. An index of 0 or one past the last word leaves out empty and still returns
// true.
bool ParamStr(int16_t index, StrRef out) {
  out.SetLen(0);
  const std::string& t = g_machine.commandTail;
  int16_t n = 0;
  size_t i = 0;
  while (i < t.size()) {
    while (i < t.size() && static_cast<unsigned char>(t[i]) <= 0x20) ++i;
    size_t start = i;
    while (i < t.size() && static_cast<unsigned char>(t[i]) > 0x20) ++i;
    // Blanks at the end of the tail give an empty word, which must not raise n; the length test
    // therefore stands before the increment.
    if (i > start && ++n == index) {
      return StrAssign(out, StrView{t.data() + start, static_cast<uint16_t>(i - start)});
    }
  }
  return true;
}

bool GetEnvVar(const char* name, StrRef out) {
  out.SetLen(0);
  auto it = g_machine.env.find(name);
  // A variable that is not set is no failure: out stays empty.
  if (it == g_machine.env.end()) return true;
  const std::string& v = it->second;
  return StrAssign(out, StrView{v.data(), static_cast<uint16_t>(v.size() > 255 ? 255 : v.size())});
}

bool IsDirSeparator(char c) { return c == '\\'; }

bool ExpandFullPath(StrView name, StrRef out) {
  // Uses the expansion without the 8.3 cut, so the result can differ from the key under which the
  // file is stored.
  std::string full = sim::Expanded(sim::S(name));
  return StrAssign(out, StrView{full.data(), static_cast<uint16_t>(full.size())});
}

uint16_t FindFirstAny(StrView name) {
  // Records the name as the caller gave it, before expansion, so a test can count the searches and
  // see their spelling.
  g_machine.findFirstCalls.push_back(sim::S(name));
  std::string full = sim::FullName(sim::S(name));
  return (g_machine.files.count(full) || g_machine.directories.count(full)) ? 0 : 2;
}

// Finds files only, not directories. It hands back the stored entry name: LONGNAMEXY.PAS finds
// LONGNAME.PAS, and the caller can see from found that the names differ.
bool FindRegularFile(StrView name, StrRef found) {
  g_machine.findFirstCalls.push_back(sim::S(name));
  std::string cut = sim::FullName(sim::S(name));
  if (!g_machine.files.count(cut)) return false;
  std::string entry = cut.substr(cut.rfind('\\') + 1);
  return StrAssign(found, StrView{entry.data(), static_cast<uint16_t>(entry.size())});
}

uint16_t ExecuteProgram(StrView path, StrView tail) {
  sim::Execution e{sim::S(SubView(path, 0, 79)), sim::S(SubView(tail, 0, 126))};
  // Recorded before the path is checked, so an attempt with an empty path, which returns 2, is in
  // the list too.
  g_machine.executions.push_back(e);
  if (!g_machine.passMemory.empty()) g_machine.executedWithPassMemory = true;
  if (e.path.empty()) return 2;
  // Without a hook the child counts as run with result 0; calling an empty std::function would
  // throw.
  return g_machine.onExecute ? g_machine.onExecute(e) : 0;
}

// The simulated machine is DOS: the status is not looked at.
ChildEnd LastChildEnd() { return ChildEnd::Ok; }
void DescribeLastChildEnd(StrRef) {}

void HandBackVectors() {}
void RetakeVectors() {}

bool AppendCommandValue(StrRef out, StrView value, bool) { return StrAppend(out, value); }

void ConsoleWrite(StrView text) { g_machine.console += sim::S(text); }
void ConsoleWriteChar(char c) { g_machine.console += c; }
void ConsoleLineEnd() { g_machine.console += "\r\n"; }
// One console, in code page 437, as on DOS.
void ConsoleSelectErrors(bool) {}
void ConsoleWriteGlyph(char cp437) { g_machine.console += cp437; }
StrView PackageVersion() { return Sv("sim"); }

bool ConsoleInputStatus() {
  // An empty queue would wait forever on a real machine; note it and go on.
  if (g_machine.keys.empty()) g_machine.waitedWithoutKey = true;
  return true;
}

void FlushKeyboardAndWrite(char c) {
  g_machine.keys.clear();
  g_machine.console += c;
}

// Ends the whole test program, not just the running test.
void ExitProcess(uint8_t code) { std::exit(code); }

uint16_t RawLastError() { return sim::g_lastError; }

int16_t RawOpenRead(StrView name) {
  std::string full = sim::FullName(sim::S(name));
  // The comma sets the code and then returns -1. A missing file gives 2 even when its name is in
  // failOpen; the planted failure needs a file that exists.
  if (!g_machine.files.count(full)) return sim::g_lastError = 2, -1;
  if (g_machine.failOpen.count(full)) return sim::Fail(5), -1;
  return sim::NewHandle(full);
}

int16_t RawCreate(StrView name) {
  std::string full = sim::FullName(sim::S(name));
  // Tested before the file is touched, so a planted failure leaves the old contents in place.
  if (g_machine.failCreate.count(full)) return sim::Fail(5), -1;
  if (g_machine.directories.count(full)) return sim::g_lastError = 5, -1;
  // Adds the file or empties the one that is there, as a DOS create does.
  g_machine.files[full].clear();
  return sim::NewHandle(full);
}

int16_t RawCreateTemp(StrView name) { return RawCreate(name); }
// Agrees with RawRename, which refuses a target that exists.
bool RenameReplaces() { return false; }

char* TakePassMemory(uint16_t most, uint16_t* bytes) {
  *bytes = 0;
  // Only one block can be out at a time; a second request gets null and 0 bytes until
  // GivePassMemoryBack.
  if (g_machine.passMemory.size() != 0 || g_machine.passMemoryLimit == 0) return nullptr;
  *bytes = static_cast<uint16_t>(std::min<size_t>(most, g_machine.passMemoryLimit));
  g_machine.passMemory.assign(*bytes, 0);
  ++g_machine.passMemoryTakes;
  return g_machine.passMemory.data();
}

void GivePassMemoryBack() { g_machine.passMemory.clear(); }

int16_t RawRead(int16_t handle, char* buf, uint16_t count) {
  sim::Handle* h = sim::Get(handle);
  if (h == nullptr || !g_machine.files.count(h->name)) return sim::g_lastError = 6, -1;
  // Only the start of a read counts. With failReadAfter at 10, a read of 100 bytes from 0 succeeds
  // and the next one, from 100, fails.
  if (h->pos >= g_machine.failReadAfter) return sim::Fail(30), -1;
  const std::string& data = g_machine.files[h->name];
  g_machine.largestRead = std::max<size_t>(g_machine.largestRead, count);
  // With 12 bytes in the file, a position of 10 and a count of 8, n is 2; at the end of the file
  // it is 0.
  size_t n = std::min<size_t>(count, data.size() - std::min(h->pos, data.size()));
  data.copy(buf, n, h->pos);
  h->pos += n;
  return static_cast<int16_t>(n);
}

bool RawWrite(int16_t handle, const char* buf, uint16_t count) {
  sim::Handle* h = sim::Get(handle);
  if (h == nullptr) return sim::g_lastError = 6, false;
  if (g_machine.failWrite.count(h->name)) return sim::Fail(39);
  // Writes go to the end of the file; the handle's position serves reads only.
  g_machine.files[h->name].append(buf, count);
  g_machine.bytesWritten[h->name] += count;
  return true;
}

int16_t RawReadAt(int16_t handle, FileOffset offset, char* buf, uint16_t count) {
  sim::Handle* h = sim::Get(handle);
  if (h == nullptr) return sim::g_lastError = 6, -1;
  size_t pos = h->pos;
  h->pos = offset;
  int16_t n = RawRead(handle, buf, count);
  // RawRead has moved the position on, so it is put back, after a failed read too; sequential
  // reads then go on where they were.
  h->pos = pos;
  return n;
}

// A system copy of at most systemCopyPart bytes a call, when it is set.
FileOffset RawCopyRange(int16_t from, FileOffset offset, int16_t to, FileOffset count) {
  sim::Handle* in = sim::Get(from);
  sim::Handle* out = sim::Get(to);
  // 0 means that nothing was copied, and no error code is set.
  if (in == nullptr || out == nullptr || g_machine.systemCopyPart == 0) return 0;
  if (g_machine.failWrite.count(out->name) || offset >= g_machine.failReadAfter) return 0;
  const std::string& data = g_machine.files[in->name];
  // With a count of 10, a part of 4, and offset 6 in a file of 9 bytes, the smallest of 10, 4 and
  // 3 is copied: 3 bytes.
  size_t n = std::min<size_t>({count, g_machine.systemCopyPart, data.size() - std::min<size_t>(offset, data.size())});
  g_machine.files[out->name].append(data, offset, n);
  g_machine.bytesWritten[out->name] += n;
  ++g_machine.systemCopies;
  return n;
}

bool RawClose(int16_t handle) {
  sim::Handle* h = sim::Get(handle);
  if (h == nullptr) return sim::g_lastError = 6, false;
  // The handle is closed even when a planted failure is reported, so closing it again fails as an
  // unknown handle.
  h->open = false;
  return !g_machine.failClose.count(h->name) || sim::Fail(6);
}

bool RawDelete(StrView name) {
  std::string full = sim::FullName(sim::S(name));
  if (g_machine.failDelete.count(full)) return sim::Fail(5);
  // erase returns how many entries went; 0 means there was no such file.
  if (g_machine.files.erase(full) == 0) return sim::g_lastError = 2, false;
  return true;
}

bool RawRename(StrView from, StrView to) {
  std::string a = sim::FullName(sim::S(from)), b = sim::FullName(sim::S(to));
  auto it = g_machine.files.find(a);
  if (it == g_machine.files.end()) return sim::g_lastError = 2, false;
  if (g_machine.failRename.count(a)) return sim::Fail(5);
  // The target must be free, so renaming a file to its own name fails here with 5. This code is
  // fixed, while a planted failure can carry failCode.
  if (g_machine.files.count(b)) return sim::g_lastError = 5, false;
  // The bytes must be copied before a is erased, because it points to that entry. Adding b leaves
  // the iterator valid, as std::map keeps iterators on insertion.
  g_machine.files[b] = it->second;
  g_machine.files.erase(a);
  return true;
}

EntryKind KindOfEntry(StrView name) {
  std::string full = sim::FullName(sim::S(name));
  if (g_machine.files.count(full)) return EntryKind::RegularFile;
  return g_machine.directories.count(full) ? EntryKind::Other : EntryKind::None;
}

// No links and no other users here.
EntryKind KindOfName(StrView name) { return KindOfEntry(name); }
int16_t RawCreateNew(StrView name) { return RawCreate(name); }
bool LockWorkFolders(const StrView*, uint8_t, bool) { return true; }

bool LoneLineFeedEndsLine() { return g_machine.loneLineFeed; }
