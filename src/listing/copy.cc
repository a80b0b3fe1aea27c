#include "config/config.h"
#include "listing/listing.h"
#include "platform/text_file.h"
#include "platform/platform.h"
#include "run/report.h"
#include "run/run_state.h"

namespace {

TextFile g_copy;
bool g_copyWritten = false;
bool g_copyKept = false;  // it holds the only whole listing: never deleted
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
  g_copyKept = false;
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

// NAME.$$B beside NAME.$$$ (the last character of from's name), or the next
// free one (.$$C to .$$Z): never a name the file system finds taken, so
// neither a file the run did not make nor from or to (both there now) under
// another spelling. False when none is free.
bool PickBackupName(StrRef backup, StrView from) {
  StrAssign(backup, from);
  char& last = backup.data[backup.Len() - 1];
  for (last = 'B'; last <= 'Z'; ++last)
    if (KindOfEntry(backup.View()) == EntryKind::None) return true;
  return false;
}

}  // namespace

bool ReplaceFile(StrView from, StrView to, bool& fromKept) {
  if (RenameReplaces() || KindOfEntry(to) == EntryKind::None)
    return FileRename(from, to) || ReplaceFailed(to, FileError());
  // Where a rename cannot replace: to goes to a backup, from to its name, the
  // backup is deleted; a failure puts to back.
  ZODADUDI_SCRATCH ShortString<cap::kFileName> backup;
  if (!PickBackupName(backup.Ref(), from)) {
    // Every backup name is taken by files the run did not make: to goes
    // first, and on a failure from keeps its bytes.
    if (!FileDelete(to)) return ReplaceFailed(to, FileError());
    if (FileRename(from, to)) return true;
    fromKept = true;
    return ReplaceFailed(from, FileError());
  }
  if (!FileRename(to, backup.View())) return ReplaceFailed(to, FileError());
  if (!FileRename(from, to)) {
    uint16_t code = FileError();
    if (FileRename(backup.View(), to)) return ReplaceFailed(to, code);
    // The old file stays under the backup's name.
    return ReplaceFailed(backup.View(), FileError());
  }
  return FileDelete(backup.View()) || ReplaceFailed(backup.View(), FileError(), "delete");
}

bool KeepCopy() {
  if (!CopyOn()) return true;
  StrView copy = g_run.copyFileName.View();
  // A copy that did not reach the disk whole never replaces the listing.
  if (!TextClose(g_copy)) {
    ReportTextFileFailure(g_copy, copy);
    return false;
  }
  return ReplaceFile(copy, g_run.errorListingName.View(), g_copyKept);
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
  if (!g_copyKept) DeleteTempFile(g_run.copyFileName.View());
}
