// The platform on MS-DOS: a .COM program calling DOS through int 21h.
#include "base/capacities.h"
#include "platform/dos_int.h"
#include "platform/dos_path.h"
#include "platform/platform.h"

extern "C" char __stack_top[];

namespace {

using dos::Int21;
using dos::Near;
using dos::Regs;

const uint16_t kPspTail = 0x80;
const uint16_t kPspEnvironment = 0x2C;

char g_tail[128];
uint8_t g_tailLen = 0;

// Interrupt vectors found at start, handed back around an execution.
uint16_t g_oldBreakOff, g_oldBreakSeg, g_oldCriticalOff, g_oldCriticalSeg;

char g_dta[128];

// Console output, written through handle 1 so that it can be redirected.
char g_out[128];
uint16_t g_outFill = 0;

void FlushConsole() {
  if (g_outFill > 0) dos::Write(1, g_out, g_outFill);
  g_outFill = 0;
}

// A name as DOS wants it: NUL-terminated.
char g_nameA[128];
char g_nameB[128];

const char* Asciiz(StrView name, char* buf) {
  uint16_t n = name.len > 127 ? 127 : name.len;
  for (uint16_t i = 0; i < n; ++i) buf[i] = name.data[i];
  buf[n] = 0;
  return buf;
}

void GetVector(uint8_t number, uint16_t& offset, uint16_t& segment) {
  uint16_t ax = static_cast<uint16_t>(0x3500 | number), bx, es;
  asm volatile("pushw %%es\n\tint $0x21\n\tmov %%es, %[es]\n\tpopw %%es"
               : "+a"(ax), "=b"(bx), [es] "=r"(es)
               :
               : "memory", "cc");
  offset = bx;
  segment = es;
}

void SetVector(uint8_t number, uint16_t offset, uint16_t segment) {
  uint16_t ax = static_cast<uint16_t>(0x2500 | number);
  asm volatile("pushw %%ds\n\tmov %[seg], %%ds\n\tint $0x21\n\tpopw %%ds"
               : "+a"(ax)
               : "d"(offset), [seg] "r"(segment)
               : "memory", "cc");
}

void CurrentDir(char drive, StrRef out) {
  char buf[68];
  Regs r;
  r.ax = 0x4700;
  r.dx = static_cast<uint16_t>(drive - 'A' + 1);
  r.si = Near(buf);
  out.SetLen(0);
  if (!Int21(r)) return;
  uint16_t n = 0;
  while (n < 67 && buf[n] != 0) ++n;
  StrAssign(out, StrView{buf, n});
}

}  // namespace

int16_t ParamCount() {
  int16_t n = 0;
  for (uint8_t i = 0; i < g_tailLen; ++i)
    if (static_cast<uint8_t>(g_tail[i]) > 0x20 && (i == 0 || static_cast<uint8_t>(g_tail[i - 1]) <= 0x20))
      ++n;
  return n;
}

bool ParamStr(int16_t index, StrRef out) {
  out.SetLen(0);
  int16_t n = 0;
  uint8_t i = 0;
  while (i < g_tailLen) {
    while (i < g_tailLen && static_cast<uint8_t>(g_tail[i]) <= 0x20) ++i;
    uint8_t start = i;
    while (i < g_tailLen && static_cast<uint8_t>(g_tail[i]) > 0x20) ++i;
    if (i > start && ++n == index) {
      return StrAssign(out, StrView{g_tail + start, static_cast<uint16_t>(i - start)});
    }
  }
  return true;
}

bool GetEnvVar(const char* name, StrRef out) {
  out.SetLen(0);
  uint16_t cs = dos::CodeSegment();
  uint16_t env = static_cast<uint16_t>(dos::FarByte(cs, kPspEnvironment) |
                                       (dos::FarByte(cs, kPspEnvironment + 1) << 8));
  if (env == 0) return true;
  uint16_t nameLen = Sv(name).len;
  uint16_t off = 0;
  // NAME=value strings, one after the other, ended by an empty string.
  while (off < 32768 && dos::FarByte(env, off) != 0) {
    uint16_t i = 0;
    while (i < nameLen && dos::FarByte(env, static_cast<uint16_t>(off + i)) == name[i]) ++i;
    bool hit = i == nameLen && dos::FarByte(env, static_cast<uint16_t>(off + i)) == '=';
    if (hit) {
      uint16_t v = static_cast<uint16_t>(off + i + 1);
      char c;
      while ((c = static_cast<char>(dos::FarByte(env, v))) != 0 && out.Len() < out.cap) {
        StrAppendChar(out, c);
        ++v;
      }
      return true;
    }
    while (dos::FarByte(env, off) != 0) ++off;
    ++off;
  }
  return true;
}

bool IsDirSeparator(char c) { return c == '\\'; }

bool ExpandFullPath(StrView name, StrRef out) {
  Regs r;
  r.ax = 0x1900;
  Int21(r);
  return DosExpandPath(name, static_cast<char>('A' + (r.ax & 0xFF)), CurrentDir, out);
}

namespace {

// Find-first (4Eh) into our DTA: 0, or the DOS error code.
uint16_t FindFirst(StrView name, uint16_t attributes) {
  Regs r;
  r.ax = 0x1A00;
  r.dx = Near(g_dta);
  Int21(r);
  r = Regs();
  r.ax = 0x4E00;
  r.cx = attributes;
  r.dx = Near(Asciiz(name, g_nameA));
  return Int21(r) ? 0 : (r.ax == 0 ? 2 : r.ax);
}

// The attribute byte of the entry found: volume label, folder or device.
bool FoundNoFile() { return (static_cast<uint8_t>(g_dta[0x15]) & (0x08 | 0x10 | 0x40)) != 0; }

}  // namespace

uint16_t FindFirstAny(StrView name) { return FindFirst(name, 0x3F); }

bool FindRegularFile(StrView name, StrRef found) {
  // Read-only, hidden and system files too; no folders.
  if (FindFirst(name, 0x07) != 0 || FoundNoFile()) return false;
  const char* entry = g_dta + 0x1E;
  uint16_t n = 0;
  while (n < 13 && entry[n] != 0) ++n;
  return StrAssign(found, StrView{entry, n});
}

namespace {

// Set by SwapWhileChildrenRun.
bool g_swap = false;
StrRef g_swapMacroSource{nullptr, 0}, g_swapMacroFile{nullptr, 0};
const uint8_t* g_swapMacrosOn = nullptr;

// A name's full form for the resident part; false when it does not fit.
bool FullName(StrView name, char* out) {
  ShortString<cap::kFileName> full;
  if (!ExpandFullPath(name, full.Ref())) return false;
  Asciiz(full.View(), out);
  return true;
}

// The resident part's names: the swap file in TMP's folder, else the
// current one, and the run's macro files. False when one does not fit.
bool NameSwapFiles() {
  ShortString<cap::kFileName> name;
  if (!GetEnvVar("TMP", name.Ref())) return false;
  if (!name.Empty()) {
    char last = name.At(static_cast<uint16_t>(name.Length() - 1));
    if (last != ':' && last != '\\') name.AppendChar('\\');
  }
  if (!name.Append("ZODADUDI.$$S") || !FullName(name.View(), SwapName)) return false;
  uint16_t n = 0;
  while (SwapName[n] != 0) ++n;
  SwapNameLast = Near(SwapName + n - 1);
  SwapMacros = *g_swapMacrosOn;
  return SwapMacros == 0 ||
         (FullName(g_swapMacroSource.View(), SwapMacroSource) && FullName(g_swapMacroFile.View(), SwapMacroFile));
}

}  // namespace

void SwapWhileChildrenRun(const StrRef& macroSource, const StrRef& macroFile, const uint8_t* macrosOn) {
  g_swap = true;
  g_swapMacroSource = macroSource;
  g_swapMacroFile = macroFile;
  g_swapMacrosOn = macrosOn;
}

// The tail, the FCBs and the EXEC block lie in the resident part, so that
// they stay when the program is swapped out.
uint16_t ExecuteProgram(StrView path, StrView tail) {
  FlushConsole();
  uint16_t n = tail.len > 126 ? 126 : tail.len;
  SwapTail[0] = static_cast<char>(n);
  for (uint16_t i = 0; i < n; ++i) SwapTail[1 + i] = tail.data[i];
  SwapTail[1 + n] = '\r';
  Asciiz(SubView(path, 0, 79), SwapProgram);
  // Empty FCBs for the child's PSP.
  for (char& c : SwapFcb) c = ' ';
  SwapFcb[0] = 0;
  uint16_t cs = dos::CodeSegment();
  dos::ExecBlock& block = SwapExecBlock;
  block.environment = 0;
  block.tailOffset = Near(SwapTail);
  block.tailSegment = cs;
  block.fcb1Offset = block.fcb2Offset = Near(SwapFcb);
  block.fcb1Segment = block.fcb2Segment = cs;
  if (SwapProgram[0] == 0) return 2;
  if (g_swap && NameSwapFiles()) return SwapAndExec();
  return DosExec(SwapProgram, &block);
}

// The child's status is not looked at on DOS.
ChildEnd LastChildEnd() { return ChildEnd::Ok; }
void DescribeLastChildEnd(StrRef) {}

void HandBackVectors() {
  SetVector(0x23, g_oldBreakOff, g_oldBreakSeg);
  SetVector(0x24, g_oldCriticalOff, g_oldCriticalSeg);
}

void RetakeVectors() {
  uint16_t cs = dos::CodeSegment();
  SetVector(0x23, Near(reinterpret_cast<const void*>(&DosBreakHandler)), cs);
  SetVector(0x24, Near(reinterpret_cast<const void*>(&DosCriticalHandler)), cs);
}

// COMMAND.COM has no quoting, and DOS names cannot hold its special bytes.
bool AppendCommandValue(StrRef out, StrView value, bool) { return StrAppend(out, value); }

void ConsoleWrite(StrView text) {
  for (uint16_t i = 0; i < text.len; ++i) ConsoleWriteChar(text.data[i]);
}

void ConsoleWriteChar(char c) {
  if (g_outFill == sizeof g_out) FlushConsole();
  g_out[g_outFill++] = c;
}

void ConsoleLineEnd() {
  ConsoleWriteChar('\r');
  ConsoleWriteChar('\n');
}

namespace {

// Standard input is the keyboard: IOCTL 4400h tells a device (bit 7) that is
// the console input (bit 0).
bool StdinIsKeyboard() {
  Regs r;
  r.ax = 0x4400;
  return Int21(r) && (r.dx & 0x81) == 0x81;
}

}  // namespace

bool ConsoleInputStatus() {
  FlushConsole();
  // Only the keyboard is worth waiting for: NUL or a file that has ended
  // gives nothing, ever.
  if (!StdinIsKeyboard()) return true;
  Regs r;
  r.ax = 0x0B00;
  Int21(r);
  return (r.ax & 0xFF) != 0;
}

void FlushKeyboardAndWrite(char c) {
  Regs r;
  // The flush (0Ch) reads a standard input that is no keyboard until it has
  // nothing, which in DOSBox NUL or a file never has: then the character alone.
  r.ax = StdinIsKeyboard() ? 0x0C06 : 0x0600;
  r.dx = static_cast<uint8_t>(c);
  Int21(r);
}

void ExitProcess(uint8_t code) {
  FlushConsole();
  dos::Exit(code);
}

namespace {

uint16_t g_lastError = 0;

// Int 21h with the error code in AX kept when DOS sets the carry flag.
bool Call(Regs& r) {
  if (Int21(r)) return true;
  g_lastError = r.ax;
  return false;
}

// Open (3Dh) or create (3Ch): the handle, or -1.
int16_t OpenCall(uint16_t ax, StrView name) {
  Regs r;
  r.ax = ax;
  r.dx = Near(Asciiz(name, g_nameA));
  return Call(r) ? static_cast<int16_t>(r.ax) : -1;
}

// Read (3Fh) or write (40h): the bytes moved, or -1.
int16_t TransferCall(uint16_t ax, int16_t handle, const char* buf, uint16_t count) {
  Regs r;
  r.ax = ax;
  r.bx = static_cast<uint16_t>(handle);
  r.cx = count;
  r.dx = Near(buf);
  return Call(r) ? static_cast<int16_t>(r.ax) : -1;
}

}  // namespace

uint16_t RawLastError() { return g_lastError; }

int16_t RawOpenRead(StrView name) { return OpenCall(0x3D00, name); }
int16_t RawCreate(StrView name) { return OpenCall(0x3C00, name); }
int16_t RawCreateTemp(StrView name) { return RawCreate(name); }
bool RenameReplaces() { return false; }

namespace {

// The program's block as StartUp left it, in paragraphs, and how far the
// pass has grown it.
uint16_t g_ownParagraphs = 0;
uint16_t g_grownParagraphs = 0;

// Resizes the program's block (4Ah); on failure BX gives the most it can have.
bool Resize(uint16_t& paragraphs) {
  uint16_t ax = 0x4A00;
  uint8_t carry;
  asm volatile("int $0x21\n\tsetc %[cf]" : "+a"(ax), "+b"(paragraphs), [cf] "=qm"(carry) : : "memory", "cc");
  return carry == 0;
}

}  // namespace

char* TakePassMemory(uint16_t most, uint16_t* bytes) {
  *bytes = 0;
  // Up to the end of the segment (less a paragraph, so that no pointer
  // runs past offset FFFFh), reached through our own segment registers.
  uint16_t room = static_cast<uint16_t>(0x0FFF - g_ownParagraphs);
  uint16_t want = static_cast<uint16_t>((most + 15u) >> 4);
  if (want > room) want = room;
  uint16_t paragraphs = static_cast<uint16_t>(g_ownParagraphs + want);
  if (!Resize(paragraphs)) {
    if (paragraphs <= g_ownParagraphs || !Resize(paragraphs)) return nullptr;
  }
  g_grownParagraphs = static_cast<uint16_t>(paragraphs - g_ownParagraphs);
  *bytes = static_cast<uint16_t>(g_grownParagraphs << 4);
  return reinterpret_cast<char*>(static_cast<uintptr_t>(g_ownParagraphs << 4));
}

void GivePassMemoryBack() {
  if (g_grownParagraphs == 0) return;
  dos::ShrinkTo(g_ownParagraphs);
  g_grownParagraphs = 0;
}

int16_t RawRead(int16_t handle, char* buf, uint16_t count) {
  return TransferCall(0x3F00, handle, buf, count);
}

bool RawWrite(int16_t handle, const char* buf, uint16_t count) {
  int16_t n = TransferCall(0x4000, handle, buf, count);
  if (n == static_cast<int16_t>(count)) return true;
  if (n >= 0) g_lastError = 39;  // a short write: the disk is full
  return false;
}

namespace {

FileOffset g_seekAt;

// Moves a handle's position (42h): from the start (AL 0) or from where it
// is (AL 1; by 0 it tells where that is, in g_seekAt).
bool Seek(uint16_t ax, int16_t handle, FileOffset offset) {
  Regs r;
  r.ax = ax;
  r.bx = static_cast<uint16_t>(handle);
  r.cx = static_cast<uint16_t>(offset >> 16);
  r.dx = static_cast<uint16_t>(offset);
  if (!Call(r)) return false;
  g_seekAt = (static_cast<FileOffset>(r.dx) << 16) | r.ax;
  return true;
}

}  // namespace

int16_t RawReadAt(int16_t handle, FileOffset offset, char* buf, uint16_t count) {
  if (!Seek(0x4201, handle, 0)) return -1;
  FileOffset was = g_seekAt;
  if (!Seek(0x4200, handle, offset)) return -1;
  int16_t n = RawRead(handle, buf, count);
  return Seek(0x4200, handle, was) ? n : -1;
}

// DOS has no copy between handles: the text layer copies through memory.
FileOffset RawCopyRange(int16_t, FileOffset, int16_t, FileOffset) { return 0; }

bool RawClose(int16_t handle) {
  Regs r;
  r.ax = 0x3E00;
  r.bx = static_cast<uint16_t>(handle);
  return Call(r);
}

bool RawDelete(StrView name) {
  Regs r;
  r.ax = 0x4100;
  r.dx = Near(Asciiz(name, g_nameA));
  return Call(r);
}

bool RawRename(StrView from, StrView to) {
  Regs r;
  r.ax = 0x5600;
  r.dx = Near(Asciiz(from, g_nameA));
  r.di = Near(Asciiz(to, g_nameB));  // ES is our segment
  return Call(r);
}

EntryKind KindOfEntry(StrView name) {
  if (FindFirstAny(name) != 0) return EntryKind::None;
  return FoundNoFile() ? EntryKind::Other : EntryKind::RegularFile;
}

// No links and no other users here.
EntryKind KindOfName(StrView name) { return KindOfEntry(name); }
int16_t RawCreateNew(StrView name) { return RawCreate(name); }
bool LockWorkFolders(const StrView*, uint8_t, bool) { return true; }

bool LoneLineFeedEndsLine() { return false; }

void StartUp(int, char**) {
  uint16_t cs = dos::CodeSegment();
  g_tailLen = dos::FarByte(cs, kPspTail);
  if (g_tailLen > 127) g_tailLen = 127;
  for (uint8_t i = 0; i < g_tailLen; ++i) g_tail[i] = static_cast<char>(dos::FarByte(cs, static_cast<uint16_t>(kPspTail + 1 + i)));
  // Keep the image, the globals and the stack; give the rest back for children.
  g_ownParagraphs = static_cast<uint16_t>((Near(__stack_top) + 15) / 16);
  dos::ShrinkTo(g_ownParagraphs);
  GetVector(0x23, g_oldBreakOff, g_oldBreakSeg);
  GetVector(0x24, g_oldCriticalOff, g_oldCriticalSeg);
  RetakeVectors();
}
