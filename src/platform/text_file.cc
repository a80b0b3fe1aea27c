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

// The run of lines held back for the pass-through goes out.
void ForwardRun(TextFile& f) {
  if (f.runEnd > f.runStart && f.through != nullptr)
    TextWrite(*f.through, StrView{f.buf + f.runStart, static_cast<uint16_t>(f.runEnd - f.runStart)});
  f.runStart = f.runEnd;
}

// Where the searches compare several bytes at once, one scan looks for all
// the bytes wanted (the line end with the unique string's anchor, a Ctrl-Z
// with the lines passed over); on DOS a string instruction looks for one
// byte, and two scans cost no more than one.
#if defined(__SSE2__) || !defined(__i386__)
const bool kOneScan = true;
#else
const bool kOneScan = false;
#endif

// The text ends at a Ctrl-Z: the fill ends in front of it.
void EndAtCtrlZ(TextFile& f, uint16_t at) {
  f.fill = f.zFree = at;
  f.textEnded = true;
}

// The buffer from zFree to its fill is searched for a Ctrl-Z.
void CheckCtrlZ(TextFile& f) {
  if (f.zFree >= f.fill) return;
  const char* z = FindAnyOf(f.buf + f.zFree, f.buf + f.fill, &kCtrlZ, 1);
  if (z != f.buf + f.fill)
    EndAtCtrlZ(f, static_cast<uint16_t>(z - f.buf));
  else
    f.zFree = f.fill;
}

// A Ctrl-Z from p to stop, where not looked for yet, ends the text there;
// gives stop, or that Ctrl-Z. No Ctrl-Z lies between zFree and p.
const char* NoCtrlZBefore(TextFile& f, const char* p, const char* stop) {
  if (!kOneScan || stop - f.buf <= f.zFree) return stop;
  if (p < f.buf + f.zFree) p = f.buf + f.zFree;
  const char* z = FindAnyOf(p, stop, &kCtrlZ, 1);
  f.zFree = static_cast<uint16_t>(z - f.buf);
  if (z != stop) EndAtCtrlZ(f, f.zFree);
  return z;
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
  if (n == 0) {  // the buffer keeps what it holds
    f.textEnded = true;
    return false;
  }
  f.bufStart = f.filePos;
  f.filePos += static_cast<uint16_t>(n);
  f.pos = 0;
  f.fill = static_cast<uint16_t>(n);
  f.runStart = f.runEnd = f.zFree = 0;
  if (!kOneScan) CheckCtrlZ(f);
  return f.fill != 0;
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
  char c = f.buf[f.pos];
  if (kOneScan && c == kCtrlZ && f.pos >= f.zFree) {
    EndAtCtrlZ(f, f.pos);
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
  f.lineStops = LoneLineFeedEndsLine() ? 2 : 1;
  f.scanLen = f.lineStops;
  f.scanSet[0] = kCr;
  f.scanSet[1] = kLf;
  if (g_ioStatus != 0) return;
  if (f.open) TextClose(f);
  f.writing = writing;
  f.textEnded = false;
  f.afterCr = false;
  f.oddLineEnd = f.oddHead = false;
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
  const char* stop = NoCtrlZBefore(
      f, f.buf + start, FindAnyOf(f.buf + start, f.buf + f.fill, kLineStops, f.lineStops));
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
  if (!Usable(f, false)) return;
  if (Peek(f) >= 0) {
    f.lineStart = f.bufStart + f.pos;
    f.oddHead = f.oddLineEnd;
  }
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
  f.anchorAt = 0;
  if (Usable(f, false) && Peek(f) >= 0) {
    f.lineStart = f.bufStart + f.pos;
    f.oddHead = f.oddLineEnd;
    const char* start = f.buf + f.pos;
    const char* end = f.buf + f.fill;
    // One scan for the line end and the watched bytes; past a watched byte
    // the line end alone.
    const char* stop = FindAnyOf(start, end, f.scanSet, f.scanLen);
    const char* watched = end;
    if (kOneScan && stop < end && *stop != kCr && (*stop != kLf || f.lineStops == 1)) {
      watched = stop;
      stop = FindAnyOf(stop + 1, end, kLineStops, f.lineStops);
    }
    stop = NoCtrlZBefore(f, start, stop);
    end = f.buf + f.fill;
    // The line end must lie in the buffer, so that no refill moves the line
    // away (the end of the text counts as one); an LF after a CR that ends
    // the buffer is left to the next read.
    if ((stop < end || f.textEnded) && stop - start <= scratch.cap) {
      uint16_t len = static_cast<uint16_t>(stop - start);
      if (kOneScan && f.scanLen > f.lineStops)
        f.anchorAt = watched < stop ? static_cast<uint16_t>(watched - start) : len;
      f.pos = static_cast<uint16_t>(stop - f.buf);
      if (stop < end) {
        ++f.pos;
        if (*stop != kCr)
          f.oddLineEnd = true;  // a lone LF
        else if (f.pos == f.fill)
          f.afterCr = true;
        else if (f.buf[f.pos] == kLf)
          ++f.pos;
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
  for (uint8_t i = 0; kOneScan && i < setLen && i < 2; ++i) f.scanSet[f.scanLen++] = set[i];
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

// The lines from src to end as copied lines (every line end CR LF, a CR LF
// staying one), behind what out's buffer holds; afterCr carries a CR at the
// end over to the next part. The buffer is written out when it is full, or,
// where src lies in that buffer itself, before the copy would overtake the
// bytes not taken yet.
void AppendCopiedLines(TextFile& out, const char* src, const char* end, bool* afterCr,
                       uint8_t lineStops) {
  bool inPlace = src >= out.buf && src < out.buf + out.size;
  char* o = out.buf + out.fill;
  if (*afterCr && src < end && *src == kLf) ++src;
  *afterCr = false;
  while (src < end && g_ioStatus == 0) {
    const char* stop = FindAnyOf(src, end, kLineStops, lineStops);
    while (src < stop) {
      uint16_t n = static_cast<uint16_t>(stop - src);
      uint16_t room = static_cast<uint16_t>(out.buf + out.size - o);
      if (!inPlace && n > room) n = room;
      __builtin_memmove(o, src, n);
      o += n;
      src += n;
      if (o == out.buf + out.size) {
        out.fill = out.size;
        FlushOut(out);
        o = out.buf;
      }
    }
    if (stop == end) break;
    src = stop + 1;
    if (*stop == kCr) {
      if (src == end)
        *afterCr = true;
      else if (*src == kLf)
        ++src;
    }
    if ((inPlace ? src : out.buf + out.size) - o < 2) {
      out.fill = static_cast<uint16_t>(o - out.buf);
      FlushOut(out);
      o = out.buf;
    }
    *o++ = kCr;
    *o++ = kLf;
  }
  out.fill = static_cast<uint16_t>(o - out.buf);
}

}  // namespace

void TextCopyHead(TextFile& in, TextFile& out) {
  FileOffset end = in.lineStart;
  if (end == 0 || !Usable(in, false) || !Usable(out, true)) return;
  bool afterCr = false;
  if (in.bufStart == 0) {
    // Still in the first fill of the buffer: copied from there.
    if (in.oddHead)
      AppendCopiedLines(out, in.buf, in.buf + end, &afterCr, in.lineStops);
    else
      TextWrite(out, StrView{in.buf, static_cast<uint16_t>(end)});
    return;
  }
  FileOffset at = 0;
  if (!in.oddHead) {
    FileOffset n;
    while (at < end && (n = RawCopyRange(in.handle, at, out.handle, end - at)) != 0) at += n;
  }
  // Through memory: a part read behind a gap at the start of out's buffer
  // is copied down to its start, where each lone line end grows by a byte.
  uint16_t gap = in.oddHead ? static_cast<uint16_t>(out.size / 8 + 2) : 0;
  while (at < end && g_ioStatus == 0) {
    uint16_t part = static_cast<uint16_t>(out.size - gap);
    uint16_t want = end - at < part ? static_cast<uint16_t>(end - at) : part;
    int16_t n = RawReadAt(in.handle, at, out.buf + gap, want);
    if (n <= 0) {
      // The file cannot end before the line in hand: a read fault.
      NoteFailureCode(in, FileOp::Read, n < 0 ? RawLastError() : 30);
      return;
    }
    at += static_cast<uint16_t>(n);
    out.fill = static_cast<uint16_t>(n);
    if (gap != 0) {
      out.fill = 0;
      AppendCopiedLines(out, out.buf + gap, out.buf + gap + n, &afterCr, in.lineStops);
    }
    FlushOut(out);
  }
}

void TextPassThrough(TextFile& in, TextFile* out) {
  in.through = out;
  in.runStart = in.runEnd = in.pos;
}

void TextFlushRun(TextFile& in) { ForwardRun(in); }

uint32_t TextSkipLines(TextFile& f, const CaseFreeNeedle* needle) {
  if (needle == nullptr || !Usable(f, false) || f.pos >= f.fill) return 0;
  const char* start = f.buf + f.pos;
  // Whole lines only: a CR at the end may have its LF in the next fill.
  const char* limit = f.buf + f.fill;
  while (limit > start && limit[-1] == kCr) --limit;
  LineRun run{0, false, start};
  const char* p = start;
  if (!kOneScan) {
    // First the needle, then the line ends in front of its line.
    uint16_t at = StrFindPrepared(StrView{start, static_cast<uint16_t>(limit - start)}, *needle);
    CountLineEnds(start, at == kNotFound ? limit : start + at, nullptr, 0, false, run);
  }
  char set[3] = {needle->set[0], needle->set[1], kCtrlZ};
  uint8_t setLen = needle->setLen;
  if (kOneScan && f.zFree < f.fill) set[setLen++] = kCtrlZ;
  for (; kOneScan; ++p) {
    p = CountLineEnds(p, limit, set, setLen, f.lineStops == 2, run);
    if (p == limit) break;
    if (kOneScan && *p == kCtrlZ) {
      EndAtCtrlZ(f, static_cast<uint16_t>(p - f.buf));
      break;
    }
    // Needle bytes across a line start match nothing; the line of a match
    // stays, and so does one whose end is not known yet.
    const char* at = p - needle->anchor;
    if (at < run.lineStart) continue;
    if (limit - at < needle->text.len || NeedleAt(at, *needle)) break;
  }
  if (kOneScan && p - f.buf > f.zFree) f.zFree = static_cast<uint16_t>(p - f.buf);
  uint16_t end = static_cast<uint16_t>(run.lineStart - f.buf);
  if (run.lines == 0) return 0;
  if (run.odd) f.oddLineEnd = true;
  if (f.through == nullptr) {
    f.pos = end;
  } else if (!run.odd) {
    if (f.runEnd != f.pos) {
      ForwardRun(f);
      f.runStart = f.pos;
    }
    f.pos = f.runEnd = end;
  } else {
    ForwardRun(f);
    bool afterCr = false;
    AppendCopiedLines(*f.through, f.buf + f.pos, f.buf + end, &afterCr, f.lineStops);
    f.pos = f.runStart = f.runEnd = end;
  }
  return run.lines;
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
