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

bool CopyOn() { return FlagOn(g_config.w); }

}  // namespace

void UseCopyBuffer(char* data, uint16_t size) { TextUseBuffer(g_copy, data, size); }

void OpenCopy() {
  if (!CopyOn()) return;
  TextCreateTemp(g_copy, g_run.copyFileName.View());
  g_copyWritten = false;
  g_copyKept = false;
}

void CopyLineVerbatim(StrView line, TextFile& listing) {
  if (!CopyOn()) return;
  if (listing.midLine) {
    TextWrite(g_copy, line);
    TextCopyRestOfLine(listing, &g_copy);
    TextLineEnd(g_copy);
  } else {
    TextWriteLine(g_copy, line);
  }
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

namespace {

// Reports the replace or delete that failed, with the reason of code; false.
bool ReplaceFailed(StrView name, uint16_t code, const char* verb = "replace") {
  ReportFileError(Sv(verb), name, code);
  return false;
}

// NAME.$$B beside NAME.$$$, or the next free one (.$$C to .$$Z): never a name
// the file system finds taken, so neither a file the run did not make nor
// the listing or the copy (both there now) under another spelling. False
// when none is free.
bool PickBackupName(StrRef backup) {
  StrAssign(backup, g_run.copyFileName.View());
  char& last = backup.data[backup.Len() - 1];
  for (last = 'B'; last <= 'Z'; ++last)
    if (KindOfEntry(backup.View()) == EntryKind::None) return true;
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
  if (!PickBackupName(backup.Ref())) {
    // Every backup name is taken by files the run did not make: the listing
    // goes first, and on a failure the copy keeps its bytes.
    if (!FileDelete(listing)) return ReplaceFailed(listing, FileError());
    if (FileRename(copy, listing)) return true;
    g_copyKept = true;
    return ReplaceFailed(copy, FileError());
  }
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
  if (!g_copyKept) DeleteTempFile(g_run.copyFileName.View());
}
