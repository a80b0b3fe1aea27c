#include "config/config.h"
#include "listing/listing.h"
#include "platform/text_file.h"
#include "platform/platform.h"
#include "run/report.h"
#include "run/run_state.h"

namespace {

TextFile g_copy;
bool g_copyWritten = false;
// Nothing is written before the first error line: a listing without one
// is never copied.
bool g_copyStarted = false;

bool CopyOn() { return FlagOn(g_config.w); }

// At the first error line: the lines before it come in at once, and the
// lines after it as they are read.
void StartCopy(TextFile& listing) {
  TextCopyHead(listing, g_copy);
  g_copyWritten = listing.lineStart != 0;
  g_copyStarted = true;
  TextPassThrough(listing, &g_copy);
}

}  // namespace

void UseCopyBuffer(char* data, uint16_t size) { TextUseBuffer(g_copy, data, size); }

void OpenCopy() {
  if (!CopyOn()) return;
  TextCreateTemp(g_copy, g_run.copyFileName.View());
  g_copyWritten = false;
  g_copyStarted = false;
}

void CopyLineVerbatim(StrView line, TextFile& listing) {
  if (!CopyOn() || !g_copyStarted) return;
  g_copyWritten = true;
  TextFlushRun(listing);
  if (listing.midLine) {
    TextWrite(g_copy, line);
    TextCopyRestOfLine(listing, &g_copy);
    TextLineEnd(g_copy);
  } else {
    TextWriteLine(g_copy, line);
  }
}

uint16_t WriteAnnotatedLine(StrView line, const LineMatch& match, bool isFirstError,
                            TextFile& listing) {
  if (!CopyOn()) return 0;
  if (g_copyStarted)
    TextFlushRun(listing);
  else
    StartCopy(listing);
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

namespace {

// Reports the replace or delete that failed, with the reason of code; false.
bool ReplaceFailed(StrView name, uint16_t code, const char* verb = "replace") {
  ReportFileError(Sv(verb), name, code);
  return false;
}

}  // namespace

bool KeepCopy() {
  if (!CopyOn()) return true;
  StrView copy = g_run.copyFileName.View();
  StrView listing = g_run.errorListingName.View();
  // A copy that did not reach the disk whole never replaces the listing.
  if (!TextClose(g_copy)) {
    ReportTextFileFailure(g_copy, copy);
    return false;
  }
  if (RenameReplaces() || KindOfEntry(listing) == EntryKind::None)
    return FileRename(copy, listing) || ReplaceFailed(listing, FileError());
  // Where a rename cannot replace: the listing to a backup, the copy to the
  // listing's name, the backup deleted; a failure puts the listing back.
  ZODADUDI_SCRATCH ShortString<cap::kFileName> backup;
  backup.Assign(g_run.copyFileName);
  backup.chars[backup.Length() - 1] = 'B';  // NAME.$$B beside NAME.$$$
  FileDelete(backup.View());  // a leftover of ours
  if (!FileRename(listing, backup.View())) return ReplaceFailed(listing, FileError());
  if (!FileRename(copy, listing)) {
    uint16_t code = FileError();
    if (FileRename(backup.View(), listing)) return ReplaceFailed(listing, code);
    // The compiler's listing stays under the backup's name.
    return ReplaceFailed(backup.View(), FileError());
  }
  return FileDelete(backup.View()) || ReplaceFailed(backup.View(), FileError(), "delete");
}

bool ReportCopyFailure() {
  return CopyOn() && ReportTextFileFailure(g_copy, g_run.copyFileName.View());
}

void DeleteTempFile(StrView name) {
  const uint16_t kFileNotFound = 2;
  if (!FileDelete(name) && FileError() != kFileNotFound) ReportFileError(Sv("delete"), name, FileError());
}

void DiscardCopy(bool reportClose) {
  if (!CopyOn()) return;
  if (!TextClose(g_copy) && reportClose) ReportCopyFailure();
  DeleteTempFile(g_run.copyFileName.View());
}
