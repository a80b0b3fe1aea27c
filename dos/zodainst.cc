// ZODAINST.COM: shows and installs the settings in the configuration block of
// ZODADUDI.COM on DOS itself.
//   ZODAINST SHOW PROGRAM >SETTINGS.TXT
//   ZODAINST APPLY PROGRAM SETTINGS [NEW]
// Exit codes: 0 done, 1 refused, 2 failed. APPLY writes nothing until the
// whole settings file is checked, and replaces the program only through a
// checked temporary copy, keeping the original on any failure.
#include "installer/keys.h"
#include "installer/subset.h"
#include "platform/dos_int.h"

namespace {

using dos::Int21;
using dos::Near;
using dos::Regs;

const uint8_t kDone = 0, kRefused = 1, kFailed = 2;

const char kStartText[] = "**TEV 2.08** PATCH AREA>";  // behind its length byte 24
const char kEndText[] = "<PATCH AREA END";             // behind its length byte 15
const uint16_t kStartLen = 24, kEndLen = 15;
const uint16_t kEndOffset = 3492;

uint8_t g_block[keys::kBlockSize];
char g_buf[1024];
char g_buf2[1024];

// ---- console -------------------------------------------------------------

uint16_t g_msgHandle = 1;  // messages; SHOW sends them to standard error
char g_out[256];
uint16_t g_outFill = 0;
uint16_t g_outHandle = 1;
bool g_outFailed = false;

void Flush() {
  if (g_outFill > 0 && dos::Write(g_outHandle, g_out, g_outFill) != static_cast<int16_t>(g_outFill))
    g_outFailed = true;
  g_outFill = 0;
}

void Put(uint16_t handle, const char* s, uint16_t n) {
  if (handle != g_outHandle) {
    Flush();
    g_outHandle = handle;
  }
  for (uint16_t i = 0; i < n; ++i) {
    if (g_outFill == sizeof g_out) Flush();
    g_out[g_outFill++] = s[i];
  }
}

uint16_t Len(const char* s) {
  uint16_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

void Say(const char* s) { Put(g_msgHandle, s, Len(s)); }
void SayEnd() { Say("\r\n"); }

// "ZODAINST Error:  " then the parts, then a line end.
void Error(const char* a, const char* b = "", const char* c = "", const char* d = "") {
  Say("ZODAINST Error:  ");
  Say(a);
  Say(b);
  Say(c);
  Say(d);
  SayEnd();
}

[[noreturn]] void Quit(uint8_t code) {
  Flush();
  dos::Exit(code);
}

const char* Reason(uint16_t dosError) {
  switch (dosError) {
    case 2: return "file not found";
    case 3: return "path not found";
    case 4: return "too many open files";
    case 5: return "access denied";
    case 0x13: return "disk write-protected";
    case 0x15: return "drive not ready";
    case 0x1D: return "write fault";
    case 0x1E: return "read fault";
    case 0x53: return "disk error (write-protected or not ready)";
    default: return nullptr;
  }
}

// ---- files ---------------------------------------------------------------

struct File {
  int16_t handle = -1;
  uint16_t error = 0;  // DOS error of the last failed call
};

// Open (3Dh) or create (3Ch) through function ax: the handle, or the error.
bool OpenWith(File& f, uint16_t ax, const char* name) {
  Regs r;
  r.ax = ax;
  r.dx = Near(name);
  if (!Int21(r)) {
    f.error = r.ax;
    return false;
  }
  f.handle = static_cast<int16_t>(r.ax);
  return true;
}

bool Open(File& f, const char* name, uint8_t mode) {
  return OpenWith(f, static_cast<uint16_t>(0x3D00 | mode), name);
}

bool Create(File& f, const char* name) { return OpenWith(f, 0x3C00, name); }

// The bytes read, or -1.
int16_t Read(File& f, char* buf, uint16_t n) {
  Regs r;
  r.ax = 0x3F00;
  r.bx = static_cast<uint16_t>(f.handle);
  r.cx = n;
  r.dx = Near(buf);
  if (!Int21(r)) {
    f.error = r.ax;
    return -1;
  }
  return static_cast<int16_t>(r.ax);
}

bool Seek(File& f, uint32_t offset) {
  Regs r;
  r.ax = 0x4200;
  r.bx = static_cast<uint16_t>(f.handle);
  r.cx = static_cast<uint16_t>(offset >> 16);
  r.dx = static_cast<uint16_t>(offset);
  if (!Int21(r)) {
    f.error = r.ax;
    return false;
  }
  return true;
}

// false on a failure or when the disk took fewer bytes (it is full).
bool Write(File& f, const char* buf, uint16_t n) {
  Regs r;
  r.ax = 0x4000;
  r.bx = static_cast<uint16_t>(f.handle);
  r.cx = n;
  r.dx = Near(buf);
  if (!Int21(r)) {
    f.error = r.ax;
    return false;
  }
  f.error = 0;
  return r.ax == n;
}

bool Close(File& f) {
  if (f.handle < 0) return true;
  Regs r;
  r.ax = 0x3E00;
  r.bx = static_cast<uint16_t>(f.handle);
  f.handle = -1;
  if (!Int21(r)) {
    f.error = r.ax;
    return false;
  }
  return true;
}

// The attributes of a file, or -1 when it is not there (error in *error).
int16_t Attributes(const char* name, uint16_t* error = nullptr) {
  Regs r;
  r.ax = 0x4300;
  r.dx = Near(name);
  if (!Int21(r)) {
    if (error != nullptr) *error = r.ax;
    return -1;
  }
  return static_cast<int16_t>(r.cx & 0xFF);
}

bool Delete(const char* name) {
  Regs r;
  r.ax = 0x4100;
  r.dx = Near(name);
  return Int21(r);
}

bool Rename(const char* from, const char* to, uint16_t& error) {
  Regs r;
  r.ax = 0x5600;
  r.dx = Near(from);
  r.di = Near(to);  // ES is our segment
  if (!Int21(r)) {
    error = r.ax;
    return false;
  }
  return true;
}

// "Cannot <verb> <name>: <reason>"; reason defaults to the DOS error's.
uint8_t Failed(const char* verb, const char* name, uint16_t dosError, const char* reason = nullptr) {
  keys::Text t;
  t.Add(": ");
  if (reason == nullptr) reason = Reason(dosError);
  if (reason == nullptr) {
    t.Add("DOS error ");
    t.AddNumber(dosError);
  } else {
    t.Add(reason);
  }
  t.data[t.len < sizeof t.data ? t.len : sizeof t.data - 1] = 0;
  Say("ZODAINST Error:  Cannot ");
  Say(verb);
  Say(" ");
  Say(name);
  Say(t.data);
  SayEnd();
  return kFailed;
}

// ---- the block in a program file -------------------------------------------

// A program file with its block found: the block's offset and the file's size.
struct Program {
  const char* name;
  uint32_t offset = 0;
  uint32_t size = 0;
};

bool IsStartMarker(const char* p) {
  if (static_cast<uint8_t>(p[0]) != kStartLen) return false;
  for (uint16_t i = 0; i < kStartLen; ++i)
    if (p[1 + i] != kStartText[i]) return false;
  return true;
}

// Reads the program's block into g_block; 0, or the exit code after a message.
uint8_t LoadBlock(Program& prog) {
  File f;
  if (!Open(f, prog.name, 0)) return Failed("open", prog.name, f.error);
  // Search in pieces; the last 24 bytes of a piece, where no whole marker
  // can start, open the next one.
  const uint16_t keep = kStartLen;
  uint16_t fill = 0;
  uint32_t base = 0;  // file offset of g_buf[0]
  uint16_t found = 0;
  for (;;) {
    int16_t n = Read(f, g_buf + fill, static_cast<uint16_t>(sizeof g_buf - fill));
    if (n < 0) {
      Close(f);
      return Failed("read", prog.name, f.error);
    }
    if (n == 0) break;
    fill = static_cast<uint16_t>(fill + n);
    prog.size += static_cast<uint32_t>(n);
    for (uint16_t i = 0; i + kStartLen + 1 <= fill; ++i) {
      if (IsStartMarker(g_buf + i)) {
        if (found++ == 0) prog.offset = base + i;
      }
    }
    if (fill > keep) {
      for (uint16_t i = 0; i < keep; ++i) g_buf[i] = g_buf[fill - keep + i];
      base += fill - keep;
      fill = keep;
    }
  }
  if (found != 1) {
    Close(f);
    Error(prog.name, found == 0 ? ": no configuration block: the start marker " : ": the start marker ",
          kStartText, found == 0 ? " is not in the file" : " occurs more than once");
    return kRefused;
  }
  int16_t got = -1;
  if (Seek(f, prog.offset)) got = Read(f, reinterpret_cast<char*>(g_block), keys::kBlockSize);
  Close(f);
  if (got < 0) return Failed("read", prog.name, f.error);
  bool endOk = got == static_cast<int16_t>(keys::kBlockSize) && g_block[kEndOffset] == kEndLen;
  for (uint16_t i = 0; endOk && i < kEndLen; ++i) endOk = g_block[kEndOffset + 1 + i] == static_cast<uint8_t>(kEndText[i]);
  if (!endOk) {
    Error(prog.name, ": the end marker ", kEndText, " is not 3492 bytes behind the start marker");
    return kRefused;
  }
  return 0;
}

// ---- SHOW ----------------------------------------------------------------

void ShowPut(void*, const char* data, uint16_t len) { Put(1, data, len); }

uint8_t Show(const char* name) {
  g_msgHandle = 2;
  Program prog;
  prog.name = name;
  if (uint8_t code = LoadBlock(prog)) return code;
  keys::Writer w{ShowPut, nullptr, "\r\n"};
  keys::Show(g_block, name, Len(name), keys::kDosApplyHint, w);
  Flush();
  if (g_outFailed) {
    g_outHandle = 2;
    return Failed("write", "the settings", 0, "disk full or write error");
  }
  return kDone;
}

// ---- APPLY ---------------------------------------------------------------

struct SettingsFile {
  File file;
  const char* name;
};

int16_t ReadSettings(void* context, char* buf, uint16_t n) {
  SettingsFile& s = *static_cast<SettingsFile*>(context);
  return Read(s.file, buf, n);
}

void Problem(void* context, uint32_t line, const char* key, uint16_t keyLen, const char* why, uint16_t whyLen) {
  const SettingsFile& s = *static_cast<const SettingsFile*>(context);
  Say("ZODAINST Error:  ");
  Say(s.name);
  Say(" line ");
  keys::Text t;
  t.AddNumber(line);
  t.Add(": ");
  if (keyLen > 0) {
    t.Add(key, keyLen);
    t.Add(": ");
  }
  Put(g_msgHandle, t.data, t.len);
  Put(g_msgHandle, why, whyLen);
  SayEnd();
}

// name with its extension replaced by ext (".$$T"); false when it does not fit
// or is name itself.
bool Sibling(const char* name, const char* ext, char* out) {
  uint16_t n = Len(name);
  uint16_t dot = n;  // the dot of the last part
  for (uint16_t i = n; i > 0; --i) {
    char c = name[i - 1];
    if (c == '\\' || c == ':') break;
    if (c == '.') {
      dot = static_cast<uint16_t>(i - 1);
      break;
    }
  }
  if (dot + 4 > 79) return false;
  bool same = true;
  for (uint16_t i = 0; i < dot; ++i) out[i] = name[i];
  for (uint16_t i = 0; i < 4; ++i) {
    out[dot + i] = ext[i];
    char c = dot + i < n ? name[dot + i] : 0;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    same = same && c == ext[i];
  }
  out[dot + 4] = 0;
  return !(same && dot + 4 == n);
}

// Writes the program with the new block to temp, then reads it back.
uint8_t WriteChecked(const Program& prog, const char* temp) {
  File in, out;
  if (!Open(in, prog.name, 0)) return Failed("open", prog.name, in.error);
  if (!Create(out, temp)) {
    Close(in);
    return Failed("create", temp, out.error);
  }
  uint32_t at = 0;
  uint8_t code = 0;
  for (;;) {
    int16_t n = Read(in, g_buf, sizeof g_buf);
    if (n < 0) {
      code = Failed("read", prog.name, in.error);
      break;
    }
    if (n == 0) break;
    for (int16_t i = 0; i < n; ++i) {
      uint32_t k = at + static_cast<uint32_t>(i);
      if (k >= prog.offset && k < prog.offset + keys::kBlockSize) g_buf[i] = static_cast<char>(g_block[k - prog.offset]);
    }
    at += static_cast<uint32_t>(n);
    if (!Write(out, g_buf, static_cast<uint16_t>(n))) {
      code = Failed("write", temp, out.error, out.error == 0 ? "disk full" : nullptr);
      break;
    }
  }
  Close(in);
  if (!Close(out) && code == 0) code = Failed("close", temp, out.error);
  if (code == 0 && at != prog.size) code = Failed("read", prog.name, 0, "the file changed while it was read");
  if (code != 0) return code;

  // The check: the copy reads back as the program with the new block.
  if (!Open(in, prog.name, 0)) return Failed("open", prog.name, in.error);
  if (!Open(out, temp, 0)) {
    Close(in);
    return Failed("open", temp, out.error);
  }
  at = 0;
  for (;;) {
    int16_t a = Read(in, g_buf, sizeof g_buf);
    int16_t b = Read(out, g_buf2, sizeof g_buf2);
    if (a < 0 || b < 0) {
      code = Failed("read", a < 0 ? prog.name : temp, a < 0 ? in.error : out.error);
      break;
    }
    bool same = a == b;
    for (int16_t i = 0; same && i < a; ++i) {
      uint32_t k = at + static_cast<uint32_t>(i);
      char want = k >= prog.offset && k < prog.offset + keys::kBlockSize ? static_cast<char>(g_block[k - prog.offset]) : g_buf[i];
      same = g_buf2[i] == want;
    }
    if (!same) {
      code = Failed("check", temp, 0, "it does not read back as written");
      break;
    }
    if (a == 0) break;
    at += static_cast<uint32_t>(a);
  }
  Close(in);
  Close(out);
  return code;
}

uint8_t Apply(const char* program, const char* settings, const char* output) {
  Program prog;
  prog.name = program;
  if (uint8_t code = LoadBlock(prog)) return code;

  SettingsFile s;
  s.name = settings;
  if (!Open(s.file, settings, 0)) return Failed("open", settings, s.file.error);
  subset::Source source{ReadSettings, &s};
  subset::Reporter reporter{Problem, &s};
  subset::Outcome outcome = subset::Apply(g_block, source, reporter);
  Close(s.file);
  if (outcome == subset::kReadFailed) return Failed("read", settings, s.file.error);
  if (outcome == subset::kRefused) {
    Say("ZODAINST:  Nothing written");
    SayEnd();
    return kRefused;
  }

  const char* target = output != nullptr ? output : program;
  static char temp[80], backup[80];
  if (Len(target) > 79 || !Sibling(target, ".$$T", temp) || !Sibling(target, ".$$B", backup)) {
    Error(target, ": a name of its own is needed for the temporary copy and the backup");
    return kRefused;
  }
  uint16_t error = 0;
  int16_t attributes = Attributes(target, &error);
  bool replace = attributes >= 0;
  if (replace && (attributes & 0x01) != 0) return Failed("write", target, 0, "the file is read-only");
  if (replace && (attributes & 0x18) != 0) return Failed("write", target, 0, "it is not a file");
  if (!replace && error != 2) return Failed("write", target, error);
  const char* const others[] = {temp, backup};
  for (const char* other : others)
    if (Attributes(other) >= 0) return Failed("create", other, 0, "a file of that name is in the way");

  if (uint8_t code = WriteChecked(prog, temp)) {
    Delete(temp);
    return code;
  }
  if (!replace) {
    if (!Rename(temp, target, error)) {
      Delete(temp);
      return Failed("create", target, error);
    }
  } else {
    // The original becomes the backup until the copy has its name.
    if (!Rename(target, backup, error)) {
      Delete(temp);
      return Failed("rename", target, error);
    }
    if (!Rename(temp, target, error)) {
      uint16_t ignored;
      Rename(backup, target, ignored);
      Delete(temp);
      return Failed("rename", temp, error);
    }
    if (!Delete(backup)) {
      Say("ZODAINST:  Cannot delete the backup ");
      Say(backup);
      SayEnd();
    }
  }
  Say("ZODAINST:  Settings installed in ");
  Say(target);
  SayEnd();
  return kDone;
}

// ---- the command line ----------------------------------------------------

char g_tail[128];
const char* g_args[5];
uint8_t g_argCount = 0;

void SplitTail() {
  uint16_t cs = dos::CodeSegment();
  uint8_t len = dos::FarByte(cs, 0x80);
  if (len > 126) len = 126;
  for (uint8_t i = 0; i < len; ++i) g_tail[i] = static_cast<char>(dos::FarByte(cs, static_cast<uint16_t>(0x81 + i)));
  g_tail[len] = 0;
  for (uint8_t i = 0; i < len;) {
    while (i < len && static_cast<uint8_t>(g_tail[i]) <= 0x20) g_tail[i++] = 0;
    if (i == len) break;
    if (g_argCount < 5) g_args[g_argCount] = g_tail + i;
    ++g_argCount;
    while (i < len && static_cast<uint8_t>(g_tail[i]) > 0x20) ++i;
  }
}

bool Is(const char* arg, const char* word) {
  for (; *word != 0; ++arg, ++word) {
    char c = *arg;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != *word) return false;
  }
  return *arg == 0;
}

// A critical disk error (write-protected, not ready) fails the call instead
// of asking Abort, Retry, Fail.
void TakeCriticalErrors() {
  uint16_t ax = 0x2524;
  asm volatile("int $0x21" : "+a"(ax) : "d"(Near(reinterpret_cast<const void*>(&DosCriticalHandler))) : "memory", "cc");
}

}  // namespace

extern "C" void DosMain() {
  TakeCriticalErrors();
  SplitTail();
  uint8_t code;
  if (g_argCount == 2 && Is(g_args[0], "SHOW")) {
    code = Show(g_args[1]);
  } else if ((g_argCount == 3 || g_argCount == 4) && Is(g_args[0], "APPLY")) {
    code = Apply(g_args[1], g_args[2], g_argCount == 4 ? g_args[3] : nullptr);
  } else {
    Say("ZODAINST:  The installer of ZODADUDI.COM");
    SayEnd();
    SayEnd();
    Say("ZODAINST SHOW  PROGRAM >SETTINGS.TXT          Show the settings installed");
    SayEnd();
    Say("ZODAINST APPLY PROGRAM SETTINGS.TXT [NEW.COM]  Install them, or make a copy");
    SayEnd();
    code = kRefused;
  }
  Quit(code);
}
