// Buffered text files over the raw handles of the target.
//
// A failure is latched: until the next IoStatus() call every file operation
// does nothing, a read gives empty text and TextEof answers false.
#ifndef ZODADUDI_PLATFORM_TEXT_FILE_H
#define ZODADUDI_PLATFORM_TEXT_FILE_H

#include <stdint.h>

#include "base/short_string.h"
#include "platform/platform.h"

// A build setting: small on DOS, where memory is scarce; large elsewhere, to
// save system calls; tiny in test builds, so that lines cross buffer ends.
#ifndef ZODADUDI_TEXT_BUFFER_SIZE
#define ZODADUDI_TEXT_BUFFER_SIZE 32752  // reads give a 16-bit signed count
#endif
const uint16_t kTextBufferSize = ZODADUDI_TEXT_BUFFER_SIZE;
// The most each of the listing's and the copy's buffers takes while the pass
// has memory of its own (DOS), also a build setting; the pass takes less
// where less is free.
#ifndef ZODADUDI_PASS_BUFFER_SIZE
#define ZODADUDI_PASS_BUFFER_SIZE 12288
#endif
const uint16_t kPassBufferSize = ZODADUDI_PASS_BUFFER_SIZE;

// The file operation that failed first on a text file.
enum class FileOp : uint8_t { None, Read, Write, Create, Close };

struct TextFile {
  bool open = false;  // all-zero when closed, so that files start in the bss
  int16_t handle = 0;
  bool writing = false;
  bool textEnded = false;  // a Ctrl-Z or the physical end was met
  bool lostOutput = false; // some buffered output never reached the file
  bool midLine = false;    // the last line read went on past its string
  bool afterCr = false;    // a line ended at a CR: an LF next belongs to it
  bool oddLineEnd = false; // a line has ended otherwise than by CR LF
  bool oddHead = false;    // one of those in front of the last line read
  uint8_t lineStops = 0;   // 1 (CR), or 2 where a lone LF ends a line
  uint8_t scanLen = 0;     // the line stops, then the watched bytes (TextWatch)
  char scanSet[4] = {};
  FileOp failedOp = FileOp::None;
  uint16_t failedCode = 0;  // its DOS error code
  uint16_t pos = 0;
  uint16_t fill = 0;
  uint16_t zFree = 0;     // no Ctrl-Z lies in buf before it
  uint16_t anchorAt = 0;  // the first watched byte in it, see TextReadLineView
  uint16_t runStart = 0;  // lines of buf still to go to through as they are
  uint16_t runEnd = 0;
  TextFile* through = nullptr;  // see TextPassThrough
  FileOffset bufStart = 0;      // the file offset of buf[0]
  FileOffset filePos = 0;       // the handle's
  FileOffset lineStart = 0;     // the file offset of the last line read
  char* buf = nullptr;  // own, or one given by TextUseBuffer; set at the open
  uint16_t size = 0;
  char own[kTextBufferSize] = {};
};

// Gives f a larger buffer of size bytes for its next opens (the pass's
// memory on DOS); a null data gives it its own buffer back. Only while f is
// closed.
void TextUseBuffer(TextFile& f, char* data, uint16_t size);

void TextOpenRead(TextFile& f, StrView name);
void TextCreate(TextFile& f, StrView name);
// Creates one of the run's own temporary files (see RawCreateTemp).
void TextCreateTemp(TextFile& f, StrView name);
// Reads one line into out, up to its capacity. When the line goes on past
// it, f.midLine is set and TextCopyRestOfLine takes the rest.
void TextReadLine(TextFile& f, StrRef out);
// The same line as a view, without a copy where it can: into the buffer when
// the line lies in it whole, else read into scratch. Valid until the next
// operation on f. f.anchorAt then tells where the first watched byte lies
// in it (its length when none does; 0 when not known).
StrView TextReadLineView(TextFile& f, StrRef scratch);
// Bytes (up to two) that TextReadLineView looks for in the same scan as the
// line end, where one scan for several bytes costs less than two; after
// each open.
void TextWatch(TextFile& f, const char* set, uint8_t setLen);
// The rest of a line that did not fit its string, to its end: written to
// copy, or skipped when copy is null.
void TextCopyRestOfLine(TextFile& f, TextFile* copy);
bool TextEof(TextFile& f);
// The copy of a reading file (the annotated listing): the lines before the
// line in hand, written to out as copied lines (every line end CR LF) in a
// few large writes: straight through the system where each of them ends in
// CR LF, else through out's buffer, which must be empty.
void TextCopyHead(TextFile& in, TextFile& out);
// From now on the lines that TextSkipLines takes go on to out, in runs
// written when the buffer is refilled or TextFlushRun asks.
void TextPassThrough(TextFile& in, TextFile* out);
// Writes the run held back, before anything else is written to its file.
void TextFlushRun(TextFile& in);
// Takes the whole lines in f's buffer, from the next one on, up to the
// first that may hold needle (or whose end is not there yet), as
// TextReadLineView would take them one by one, and their copies (every line
// end made CR LF) to the pass-through; for lines that cannot be error lines. Gives their count: 0 when the next line
// is such a line. Needle holds neither CR nor LF; null takes nothing.
uint32_t TextSkipLines(TextFile& f, const CaseFreeNeedle* needle);
void TextWrite(TextFile& f, StrView text);
void TextWriteChar(TextFile& f, char c);
void TextLineEnd(TextFile& f);
// text and a line end.
void TextWriteLine(TextFile& f, StrView text);
// Closes the file; false when buffered output could not be written out or
// the close failed (f.failedOp tells).
bool TextClose(TextFile& f);
bool FileDelete(StrView name);
bool FileRename(StrView from, StrView to);
// The DOS error code of the last failed FileDelete or FileRename.
uint16_t FileError();

// The latched status: 0 when nothing failed since the last call. Clears it.
uint16_t IoStatus();

#endif
