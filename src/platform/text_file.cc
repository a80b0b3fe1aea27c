#include "platform/text_file.h"

#include "platform/platform.h"

namespace {

const char kCtrlZ = 0x1A;
const char kCr = 0x0D;
const char kLf = 0x0A;
// The bytes that end a line, the first lineStops of them for a file. A
// Ctrl-Z ends the text: the buffer fill ends in front of it.
const char kLineStops[2] = {kCr, kLf};

// The latch's code for an operation on a file that is not open.
const uint16_t kErrNotOpen = 103;

uint16_t g_ioStatus = 0;

void Latch(uint16_t code) {
  if (g_ioStatus == 0) g_ioStatus = code;
}

// A raw call on f failed with code: the file keeps its first failure, the
// latch the run's first.
void NoteFailureCode(TextFile& f, FileOp op, uint16_t code) {
  if (code == 0) code = 31;
  if (f.failedOp == FileOp::None) {
    f.failedOp = op;
    f.failedCode = code;
  }
  Latch(code);
}

void NoteFailure(TextFile& f, FileOp op) { NoteFailureCode(f, op, RawLastError()); }

void FlushOut(TextFile& f);
bool Usable(const TextFile& f, bool writing);

// The run of lines held back for the pass-through goes out: into the
// file's buffer where it fits, else straight from this one's.
void ForwardRun(TextFile& f) {
  TextFile* out = f.through;
  uint16_t n = static_cast<uint16_t>(f.runEnd - f.runStart);
  const char* run = f.buf + f.runStart;
  f.runStart = f.runEnd;
  if (n == 0 || out == nullptr || !Usable(*out, true)) return;
  if (n <= out->size - out->fill) {
    __builtin_memcpy(out->buf + out->fill, run, n);
    out->fill = static_cast<uint16_t>(out->fill + n);
    return;
  }
  FlushOut(*out);
  if (g_ioStatus == 0 && !RawWrite(out->handle, run, n)) {
    out->lostOutput = true;
    NoteFailure(*out, FileOp::Write);
  }
}

// Makes a byte available in the buffer; false at the end or on a failure.
bool Fill(TextFile& f) {
  if (f.pos < f.fill) return true;
  ForwardRun(f);  // before the buffer is read over
  if (f.textEnded) return false;
  int16_t n = RawRead(f.handle, f.buf, f.size);
  if (n < 0) {
    NoteFailure(f, FileOp::Read);
    return false;
  }
  f.bufStart = f.filePos;
  f.filePos += static_cast<uint16_t>(n);
  f.pos = 0;
  f.fill = static_cast<uint16_t>(n);
  f.runStart = f.runEnd = 0;
  if (n == 0) {
    f.textEnded = true;
    return false;
  }
  // Nothing behind a Ctrl-Z is read: the text ends there.
  const char* z = FindAnyOf(f.buf, f.buf + f.fill, &kCtrlZ, 1);
  if (z != f.buf + f.fill) {
    f.fill = static_cast<uint16_t>(z - f.buf);
    f.textEnded = true;
    return f.fill != 0;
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
    if (f.buf[f.pos] != kLf)
      f.oddLineEnd = true;
    else if (++f.pos, !Fill(f))
      return -1;
  }
  return static_cast<uint8_t>(f.buf[f.pos]);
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
  f.lineStops = LoneLineFeedEndsLine() ? 2 : 1;
  f.scanLen = f.lineStops;
  f.scanSet[0] = kCr;
  f.scanSet[1] = kLf;
  if (g_ioStatus != 0) return;
  if (f.open) TextClose(f);
  f.writing = writing;
  f.textEnded = false;
  f.afterCr = false;
  f.lineRaw = false;
  f.oddLineEnd = false;
  f.lostOutput = false;
  f.failedOp = FileOp::None;
  f.failedCode = 0;
  f.pos = 0;
  f.fill = 0;
  f.runStart = f.runEnd = 0;
  f.through = nullptr;
  f.bufStart = f.filePos = f.lineStart = 0;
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
  char c = f.buf[f.pos++];
  if (c == kCr)
    f.afterCr = true;
  else
    f.oddLineEnd = true;  // a lone LF
  *ended = true;
  return take;
}

}  // namespace

void TextReadLine(TextFile& f, StrRef out) {
  out.SetLen(0);
  f.midLine = false;
  f.lineRaw = false;
  if (!Usable(f, false)) return;
  if (Peek(f) >= 0) f.lineStart = f.bufStart + f.pos;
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
  f.lineRaw = false;
  f.anchorAt = 0;
  if (Usable(f, false) && Peek(f) >= 0) {
    f.lineStart = f.bufStart + f.pos;
    const char* start = f.buf + f.pos;
    const char* end = f.buf + f.fill;
    // One scan for the line end and the watched bytes; past a watched byte
    // the line end alone.
    const char* stop = FindAnyOf(start, end, f.scanSet, f.scanLen);
    const char* watched = end;
    if (stop < end && *stop != kCr && (*stop != kLf || f.lineStops == 1)) {
      watched = stop;
      stop = FindAnyOf(stop + 1, end, kLineStops, f.lineStops);
    }
    // The line end must lie in the buffer, so that no refill moves the line
    // away (the end of the text counts as one); an LF after a CR that ends
    // the buffer is left to the next read.
    if ((stop < end || f.textEnded) && stop - start <= scratch.cap) {
      uint16_t len = static_cast<uint16_t>(stop - start);
      f.lineAt = f.pos;
      if (f.scanLen > f.lineStops) f.anchorAt = watched < stop ? static_cast<uint16_t>(watched - start) : len;
      f.pos = static_cast<uint16_t>(stop - f.buf);
      if (stop < end) {
        ++f.pos;
        if (*stop != kCr)
          f.oddLineEnd = true;  // a lone LF
        else if (f.pos == f.fill)
          f.afterCr = true;
        else if (f.buf[f.pos] == kLf)
          ++f.pos, f.lineRaw = true;
        else
          f.oddLineEnd = true;
      }
      return StrView{start, len};
    }
  }
  TextReadLine(f, scratch);
  return scratch.View();
}

void TextWatch(TextFile& f, const char* set, uint8_t setLen) {
  f.scanLen = f.lineStops;
#if defined(__i386__) && !defined(__SSE2__)
  // A string instruction looks for one byte: two scans cost no more there.
  (void)set;
  (void)setLen;
#else
  for (uint8_t i = 0; i < setLen && i < 2; ++i) f.scanSet[f.scanLen++] = set[i];
#endif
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

namespace {

// Lines of the listing as copied lines, in place: the count bytes at src,
// which lies behind dst at least count bytes, go to dst with every line end
// made CR LF (a CR LF stays one); afterCr carries a CR at the end over to
// the next part. Gives the bytes at dst.
uint16_t CopiedLines(char* dst, const char* src, uint16_t count, bool* afterCr, uint8_t lineStops) {
  char* out = dst;
  const char* end = src + count;
  if (*afterCr && src < end && *src == kLf) ++src;
  *afterCr = false;
  while (src < end) {
    const char* stop = FindAnyOf(src, end, kLineStops, lineStops);
    uint16_t n = static_cast<uint16_t>(stop - src);
    __builtin_memmove(out, src, n);
    out += n;
    if (stop == end) break;
    *out++ = kCr;
    *out++ = kLf;
    src = stop + 1;
    if (*stop == kCr) {
      if (src == end)
        *afterCr = true;
      else if (*src == kLf)
        ++src;
    }
  }
  return static_cast<uint16_t>(out - dst);
}

}  // namespace

void TextCopyHead(TextFile& in, TextFile& out) {
  FileOffset end = in.lineStart;
  if (end == 0 || !Usable(in, false) || !Usable(out, true)) return;
  FileOffset at = 0;
  if (!in.oddLineEnd) {
    FileOffset n;
    while (at < end && (n = RawCopyRange(in.handle, at, out.handle, end - at)) != 0) at += n;
  }
  // Through memory: a part read into the upper half of out's buffer is
  // copied down to its start, where each lone line end grows by a byte.
  uint16_t half = in.oddLineEnd ? static_cast<uint16_t>(out.size / 2) : 0;
  uint16_t part = half != 0 ? half : out.size;
  bool afterCr = false;
  while (at < end) {
    uint16_t want = end - at < part ? static_cast<uint16_t>(end - at) : part;
    int16_t n = RawReadAt(in.handle, at, out.buf + half, want);
    if (n <= 0) {
      // The file cannot end before the line in hand: a read fault.
      NoteFailureCode(in, FileOp::Read, n < 0 ? RawLastError() : 30);
      return;
    }
    at += static_cast<uint16_t>(n);
    uint16_t bytes = static_cast<uint16_t>(n);
    if (half != 0) bytes = CopiedLines(out.buf, out.buf + half, bytes, &afterCr, in.lineStops);
    if (!RawWrite(out.handle, out.buf, bytes)) {
      out.lostOutput = true;
      NoteFailure(out, FileOp::Write);
      return;
    }
  }
}

void TextPassThrough(TextFile& in, TextFile* out) {
  in.through = out;
  in.runStart = in.runEnd = in.pos;
}

bool TextPassLine(TextFile& in) {
  if (in.through == nullptr) return false;
  if (in.lineRaw && in.lineAt == in.runEnd) {
    in.runEnd = in.pos;
    return true;
  }
  ForwardRun(in);
  if (!in.lineRaw) return false;
  in.runStart = in.lineAt;
  in.runEnd = in.pos;
  return true;
}

void TextFlushRun(TextFile& in) { ForwardRun(in); }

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
  ForwardRun(f);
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
