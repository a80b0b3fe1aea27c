#include "config/config.h"
#include "listing/listing.h"
#include "platform/text_file.h"
#include "run/run_state.h"

namespace {

TextFile g_copy;
bool g_copyWritten = false;

bool CopyOn() { return FlagOn(g_config.w); }

}  // namespace

void OpenCopy() {
  if (!CopyOn()) return;
  TextCreate(g_copy, g_run.copyFileName.View());
  g_copyWritten = false;
}

void CopyLineVerbatim(StrView line, TextFile& listing) {
  if (!CopyOn()) return;
  TextWrite(g_copy, line);
  TextCopyRestOfLine(listing, &g_copy);
  TextLineEnd(g_copy);
  g_copyWritten = true;
}

uint16_t WriteAnnotatedLine(StrView line, const LineMatch& match, bool isFirstError,
                            TextFile& listing) {
  if (!CopyOn()) return 0;
  uint16_t extra = 0;
  if (isFirstError && !g_copyWritten) {
    TextLineEnd(g_copy);
    extra = 1;
  }
  char mark = static_cast<char>(g_config.insertionChar);
  uint16_t lineStart = static_cast<uint16_t>(match.lineEnd - match.lineDigits.Length());
  TextWrite(g_copy, SubView(line, 0, static_cast<uint16_t>(lineStart - 1)));
  TextWriteChar(g_copy, mark);
  TextWrite(g_copy, match.lineDigits.View());
  uint16_t written = static_cast<uint16_t>(match.lineEnd - 1);
  if (match.hasColumn) {
    uint16_t columnStart = static_cast<uint16_t>(match.columnEnd - match.columnDigits.Length());
    TextWrite(g_copy, SubView(line, written, static_cast<uint16_t>(columnStart - 1 - written)));
    TextWriteChar(g_copy, mark);
    TextWrite(g_copy, match.columnDigits.View());
    written = static_cast<uint16_t>(match.columnEnd - 1);
  }
  TextWrite(g_copy, SubView(line, written, static_cast<uint16_t>(line.len - written)));
  // A line longer than the window goes on whole; the trailer follows its end.
  bool longer = listing.midLine;
  TextCopyRestOfLine(listing, &g_copy);
  if (!match.hasColumn) {
    if (!longer && line.len + 2 <= 80) {
      for (uint16_t i = line.len; i < 79; ++i) TextWriteChar(g_copy, ' ');
    }
    TextWriteChar(g_copy, mark);
    TextWriteChar(g_copy, '1');
  }
  TextLineEnd(g_copy);
  return extra;
}

void KeepCopy() {
  if (!CopyOn()) return;
  // A copy that did not reach the disk whole never replaces the listing.
  if (!TextClose(g_copy)) {
    FileDelete(g_run.copyFileName.View());
    return;
  }
  FileDelete(g_run.errorListingName.View());
  FileRename(g_run.copyFileName.View(), g_run.errorListingName.View());
}

void DiscardCopy() {
  if (!CopyOn()) return;
  TextClose(g_copy);
  FileDelete(g_run.copyFileName.View());
}
