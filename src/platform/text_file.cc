#include "platform/text_file.h"

#include "platform/platform.h"

namespace {

const char kCtrlZ = 0x1A;
const char kCr = 0x0D;
const char kLf = 0x0A;
// The bytes that end a line, the first lineStops of them for a file.
const char kLineStops[3] = {kCr, kCtrlZ, kLf};

// The latch's code for an operation on a file that is not open.
const uint16_t kErrNotOpen = 103;

uint16_t g_ioStatus = 0;

void Latch(uint16_t code) {
  if (g_ioStatus == 0) g_ioStatus = code;
}

// A raw call on f failed: the file keeps its first failure, the latch the
// run's first.
void NoteFailure(TextFile& f, FileOp op) {
  uint16_t code = RawLastError();
  if (code == 0) code = 31;
  if (f.failedOp == FileOp::None) {
    f.failedOp = op;
    f.failedCode = code;
  }
  Latch(code);
}

// Makes a byte available in the buffer; false at the end or on a failure.
bool Fill(TextFile& f) {
  if (f.pos < f.fill) return true;
  if (f.textEnded) return false;
  int16_t n = RawRead(f.handle, f.buf, f.size);
  if (n < 0) {
    NoteFailure(f, FileOp::Read);
    return false;
  }
  f.pos = 0;
  f.fill = static_cast<uint16_t>(n);
  if (n == 0) {
    f.textEnded = true;
    return false;
  }
  return true;
}

// The next byte, or -1 at the end of the text (physical end or Ctrl-Z). The
// LF of a CR LF is skipped here, at the next line, and not when its CR is
// taken: looking past a CR that ends a buffer fill would refill the buffer
// under the line just handed out.
int16_t Peek(TextFile& f) {
  if (!Fill(f)) return -1;
  if (f.afterCr) {
    f.afterCr = false;
    if (f.buf[f.pos] == kLf && (++f.pos, !Fill(f))) return -1;
  }
  char c = f.buf[f.pos];
  if (c == kCtrlZ) {
    f.textEnded = true;
    f.pos = f.fill;
    return -1;
  }
  return static_cast<uint8_t>(c);
}

void FlushOut(TextFile& f) {
  if (f.fill == 0) return;
  if (!RawWrite(f.handle, f.buf, f.fill)) {
    f.lostOutput = true;
    NoteFailure(f, FileOp::Write);
  }
  f.fill = 0;
}

bool Usable(const TextFile& f, bool writing) {
  if (g_ioStatus != 0) return false;
  if (!f.open || f.writing != writing) {
    Latch(kErrNotOpen);
    return false;
  }
  return true;
}

void Open(TextFile& f, StrView name, bool writing, bool temp = false) {
  if (f.buf == nullptr) TextUseBuffer(f, nullptr, 0);
  f.lineStops = LoneLineFeedEndsLine() ? 3 : 2;
  if (g_ioStatus != 0) return;
  if (f.open) TextClose(f);
  f.writing = writing;
  f.textEnded = false;
  f.afterCr = false;
  f.lostOutput = false;
  f.failedOp = FileOp::None;
  f.failedCode = 0;
  f.pos = 0;
  f.fill = 0;
  f.handle = !writing ? RawOpenRead(name) : temp ? RawCreateTemp(name) : RawCreate(name);
  f.open = f.handle >= 0;
  if (!f.open) NoteFailure(f, writing ? FileOp::Create : FileOp::Read);
}

}  // namespace

void TextUseBuffer(TextFile& f, char* data, uint16_t size) {
  f.buf = data != nullptr ? data : f.own;
  f.size = data != nullptr ? size : kTextBufferSize;
  f.pos = 0;
  f.fill = 0;
}

void TextOpenRead(TextFile& f, StrView name) { Open(f, name, false); }
void TextCreate(TextFile& f, StrView name) { Open(f, name, true); }
void TextCreateTemp(TextFile& f, StrView name) { Open(f, name, true, true); }

namespace {

// Takes up to max bytes of the line in hand that lie in the buffer, refilling
// it as needed; *chunk and the result give them. Sets *ended once the line's
// end (its line end, a Ctrl-Z or the end of the file) has been taken.
uint16_t TakeLineBytes(TextFile& f, uint16_t max, const char** chunk, bool* ended) {
  *ended = false;
  *chunk = nullptr;
  if (Peek(f) < 0) {
    *ended = true;
    return 0;
  }
  uint16_t start = f.pos;
  const char* stop =
      FindAnyOf(f.buf + start, f.buf + f.fill, kLineStops, f.lineStops);
  uint16_t end = static_cast<uint16_t>(stop - f.buf);
  uint16_t run = static_cast<uint16_t>(end - start);
  uint16_t take = run < max ? run : max;
  *chunk = f.buf + start;
  f.pos = static_cast<uint16_t>(start + take);
  if (take < run || end == f.fill) return take;  // more of the line follows
  char c = f.buf[f.pos];
  if (c != kCtrlZ) {  // Peek marks the end of the text at a Ctrl-Z
    ++f.pos;
    f.afterCr = c == kCr;
  }
  *ended = true;
  return take;
}

}  // namespace

void TextReadLine(TextFile& f, StrRef out) {
  out.SetLen(0);
  f.midLine = false;
  if (!Usable(f, false)) return;
  for (;;) {
    uint16_t room = static_cast<uint16_t>(out.cap - out.Len());
    const char* chunk;
    bool ended;
    uint16_t n = TakeLineBytes(f, room, &chunk, &ended);
    if (n > 0) StrAppend(out, StrView{chunk, n});
    if (ended || g_ioStatus != 0) return;
    if (out.Len() == out.cap) {
      // Full: the line goes on unless its end comes next.
      n = TakeLineBytes(f, 0, &chunk, &ended);
      f.midLine = !ended && g_ioStatus == 0;
      return;
    }
  }
}

StrView TextReadLineView(TextFile& f, StrRef scratch) {
  f.midLine = false;
  if (Usable(f, false) && Peek(f) >= 0) {
    const char* start = f.buf + f.pos;
    const char* end = f.buf + f.fill;
    const char* stop = FindAnyOf(start, end, kLineStops, f.lineStops);
    // The line end must lie in the buffer, so that no refill moves the line
    // away; an LF after a CR is left to the next read.
    if (stop < end && stop - start <= scratch.cap) {
      StrView line{start, static_cast<uint16_t>(stop - start)};
      f.pos = static_cast<uint16_t>(stop - f.buf);
      char c = *stop;
      if (c != kCtrlZ) {  // Peek marks the end of the text at a Ctrl-Z
        ++f.pos;
        if (c == kCr) {
          if (f.pos < f.fill && f.buf[f.pos] == kLf) ++f.pos;
          else f.afterCr = f.pos == f.fill;
        }
      }
      return line;
    }
  }
  TextReadLine(f, scratch);
  return scratch.View();
}

void TextCopyRestOfLine(TextFile& f, TextFile* copy) {
  if (!f.midLine) return;
  f.midLine = false;
  if (!Usable(f, false)) return;
  for (;;) {
    const char* chunk;
    bool ended;
    uint16_t n = TakeLineBytes(f, 0xFFFF, &chunk, &ended);
    if (n > 0 && copy != nullptr) TextWrite(*copy, StrView{chunk, n});
    if (ended || g_ioStatus != 0) return;
  }
}

bool TextEof(TextFile& f) {
  if (!Usable(f, false)) return false;
  return Peek(f) < 0 && g_ioStatus == 0;
}

void TextWrite(TextFile& f, StrView text) {
  if (!Usable(f, true)) return;
  if (text.len <= f.size - f.fill) {  // the common case: it fits
    __builtin_memcpy(f.buf + f.fill, text.data, text.len);
    f.fill = static_cast<uint16_t>(f.fill + text.len);
    return;
  }
  uint16_t i = 0;
  while (i < text.len) {
    if (f.fill == f.size) {
      FlushOut(f);
      if (g_ioStatus != 0) return;
    }
    uint16_t room = static_cast<uint16_t>(f.size - f.fill);
    uint16_t n = static_cast<uint16_t>(text.len - i) < room ? static_cast<uint16_t>(text.len - i) : room;
    __builtin_memcpy(f.buf + f.fill, text.data + i, n);
    f.fill = static_cast<uint16_t>(f.fill + n);
    i = static_cast<uint16_t>(i + n);
  }
}

void TextWriteChar(TextFile& f, char c) { TextWrite(f, StrView{&c, 1}); }

void TextLineEnd(TextFile& f) { TextWrite(f, StrView{"\r\n", 2}); }

void TextWriteLine(TextFile& f, StrView text) {
  if (Usable(f, true) && text.len + 2 <= f.size - f.fill) {
    __builtin_memcpy(f.buf + f.fill, text.data, text.len);
    f.buf[f.fill + text.len] = kCr;
    f.buf[f.fill + text.len + 1] = kLf;
    f.fill = static_cast<uint16_t>(f.fill + text.len + 2);
    return;
  }
  TextWrite(f, text);
  TextLineEnd(f);
}

bool TextClose(TextFile& f) {
  if (!f.open) return f.failedOp == FileOp::None;
  if (f.writing && !f.lostOutput && f.fill > 0) {
    if (!RawWrite(f.handle, f.buf, f.fill)) {
      f.lostOutput = true;
      NoteFailure(f, FileOp::Write);
    }
  }
  f.fill = 0;
  if (!RawClose(f.handle)) NoteFailure(f, FileOp::Close);
  f.open = false;
  return f.failedOp == FileOp::None;
}

bool FileDelete(StrView name) { return RawDelete(name); }
bool FileRename(StrView from, StrView to) { return RawRename(from, to); }
uint16_t FileError() { return RawLastError(); }

uint16_t IoStatus() {
  uint16_t s = g_ioStatus;
  g_ioStatus = 0;
  return s;
}
