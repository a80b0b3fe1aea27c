// Operating-system services. One implementation per target is chosen at link
// time: posix.cc, the DOS program, or the simulated DOS machine of the tests.
#ifndef ZODADUDI_PLATFORM_PLATFORM_H
#define ZODADUDI_PLATFORM_PLATFORM_H

#include <stdint.h>

#include "base/short_string.h"

// Start-up work of the target, before the run: the parameters, the break
// handling, on DOS the memory shrink. POSIX takes main's arguments; DOS reads
// the PSP and ignores them.
void StartUp(int argc, char** argv);

// Program parameters: on DOS the command tail split at runs of bytes <= 0x20;
// on POSIX each argument as the shell gave it.
int16_t ParamCount();
// Parameter 1..ParamCount(); empty beyond the count. False when it was cut
// to the capacity of out.
bool ParamStr(int16_t index, StrRef out);

// Environment value, or empty; false when it was cut to the capacity of out.
bool GetEnvVar(const char* name, StrRef out);

// True for the bytes that separate directories ('\' on DOS; '/' too on POSIX).
bool IsDirSeparator(char c);

// Full-path expansion of a file name (drive, absolute directory, "." and ".."
// resolved; upper-cased on DOS). False when the result was cut.
bool ExpandFullPath(StrView name, StrRef out);

// Find-first with every attribute: 0 when an entry of any kind matches,
// otherwise a DOS error code.
uint16_t FindFirstAny(StrView name);
// Find-first for a regular file, links followed: true when name is one;
// found then holds the entry's name as the file system gives it back (DOS:
// the 8.3 name found, which may be a cut of the name asked for).
bool FindRegularFile(StrView name, StrRef found);

// Runs a program with a command tail and waits for it. On DOS the path is cut
// to 79 characters and the tail to 126. Gives the DOS error code (0 started,
// 8 out of memory, other values other failures).
uint16_t ExecuteProgram(StrView path, StrView tail);
// How the program that ExecuteProgram started last ended. Break: ended by
// SIGINT or SIGQUIT, or with status 130 or 131 (a shell's report of them).
// Stopped: the run itself was told to end (SIGTERM, SIGHUP) while the child
// ran, and passed it on; the run ends with 255 once it has tidied up.
// DOS does not look at the status and answers Ok (cap::kCommandStatusCounts).
enum class ChildEnd : uint8_t { Ok, Break, Failed, Stopped };
ChildEnd LastChildEnd();
// That end as text: "exit status N" or "signal NAME".
void DescribeLastChildEnd(StrRef out);
// Break handling is given back around an execution and taken again after it.
void HandBackVectors();
void RetakeVectors();

// Appends a placeholder value to a command line that is to be run or shown:
// where the interpreter gives meaning to bytes of a value, the value is
// written so that it stays one literal word. False when out cut it.
bool AppendCommandValue(StrRef out, StrView value, bool isFileName);

// Console output. A line end is the target's own (CR LF on DOS).
void ConsoleWrite(StrView text);
void ConsoleWriteChar(char c);
void ConsoleLineEnd();
// Services of the host's messages, called only where cap::kHostMessages or
// cap::kHostCommandLine is on (the DOS program has none of them):
// console output goes to the error stream from true on and back to standard
// output from false on, what was written before flushed first;
void ConsoleSelectErrors(bool errors);
// a character of the program's own screens, given in code page 437, in the
// console's character set (UTF-8 where the locale says so);
void ConsoleWriteGlyph(char cp437);
// the version of the package that the program came in.
StrView PackageVersion();
// True when a keystroke waits; the key is not read.
bool ConsoleInputStatus();
// Discards every waiting key, then writes c straight to the console.
void FlushKeyboardAndWrite(char c);

[[noreturn]] void ExitProcess(uint8_t code);

// A position in a file: the host's width, 32 bits on DOS.
#if defined(ZODADUDI_POSIX_SIZES)
typedef uint64_t FileOffset;
#else
typedef uint32_t FileOffset;
#endif

// Raw file handles, used by the text file layer. Names are as the program
// holds them; each target maps them onto its file system.
int16_t RawOpenRead(StrView name);  // handle, or -1
int16_t RawCreate(StrView name);    // create or truncate; handle, or -1
// Creates one of the run's own temporary files (the copy, the macro source):
// a leftover of ours is replaced, anything else in the way refused. The
// platform removes it when a signal ends the run. Handle, or -1.
int16_t RawCreateTemp(StrView name);
// True where a rename replaces an existing target in one step (POSIX).
bool RenameReplaces();
// Bytes read (0 at the end), or -1 on failure.
int16_t RawRead(int16_t handle, char* buf, uint16_t count);
// True when every byte was written.
bool RawWrite(int16_t handle, const char* buf, uint16_t count);
// Reads as RawRead, from offset bytes into the file; the handle's position
// stays where it was.
int16_t RawReadAt(int16_t handle, FileOffset offset, char* buf, uint16_t count);
// Copies up to count bytes, from offset bytes into the file of one handle
// (its position staying) to the position of another, inside the system: the
// bytes copied, 0 where it cannot (no such call, or it failed); the caller
// then copies through memory.
FileOffset RawCopyRange(int16_t from, FileOffset offset, int16_t to, FileOffset count);
// True when done.
bool RawClose(int16_t handle);
bool RawDelete(StrView name);
bool RawRename(StrView from, StrView to);
// The DOS error code of the last failing Raw* call; codes from
// kErrNotRegularFile up are this program's own.
uint16_t RawLastError();
const uint16_t kErrNotRegularFile = 256;  // a link, folder, device or FIFO in the way

enum class EntryKind : uint8_t { None, RegularFile, Other, Foreign };
// What the name stands for, links followed: nothing, a regular file, or
// anything else (a folder, a device, a FIFO).
EntryKind KindOfEntry(StrView name);
// The same for one of the program's own names, a link not followed: a link
// is Other, and a regular file of another user Foreign (never on DOS).
EntryKind KindOfName(StrView name);
// Creates a file where nothing is, following no link: anything at name
// fails. Handle, or -1. DOS: as RawCreate.
int16_t RawCreateNew(StrView name);

// Guards the working files against another run at once: a lock on the
// folder of each name, taken in one fixed order and held until the program
// ends (the system drops it when the program dies). With wait false, false
// when another run holds one; a second call with wait true waits for it.
// DOS: true.
bool LockWorkFolders(const StrView* names, uint8_t count, bool wait);
// Memory for the listing pass's buffers that the program does not keep while
// a child runs: DOS grows the program's block into the room behind it, up
// to the end of its segment (function 4Ah), and GivePassMemoryBack shrinks
// it again before any child starts. Up to most bytes, the largest part that
// can be had; *bytes tells how much. Null where there is none or the text
// files' own buffers serve (POSIX).
char* TakePassMemory(uint16_t most, uint16_t* bytes);
void GivePassMemoryBack();

// True where a line feed on its own ends a text line (the host's convention).
bool LoneLineFeedEndsLine();

#endif
