#include "commands/commands.h"
#include "config/config.h"
#include "run/report.h"
#include "run/run_state.h"
#include "listing/listing.h"
#include "platform/platform.h"
#include "platform/text_file.h"

namespace {

TextFile g_listing;
TextFile g_macroSource;

// The pass's memory goes back before any child starts; the files are closed.
void EndPassMemory() {
  TextUseBuffer(g_listing, nullptr, 0);
  UseCopyBuffer(nullptr, 0);
  GivePassMemoryBack();
}


bool EveryError() { return (g_config.extensionFlags & kFlagEveryError) != 0; }

// With every error on there is no limit.
int32_t MaxErrors() {
  if (EveryError()) return 0x7FFFFFFF;
  const ShortString<255>& first = g_config.jumpToError.line1;
  return (first.chars[0] == '@' && first.chars[1] == '$') ? 10 : 12;
}

// $X: the line after its numbers, without the ")", ":", "," and blanks
// that lead what is left.
void SetMessage(StrView line, const LineMatch& match) {
  uint16_t at = static_cast<uint16_t>((match.hasColumn ? match.columnEnd : match.lineEnd) - 1);
  while (at < line.len) {
    char c = line.data[at];
    if (c != ')' && c != ':' && c != ',' && c != ' ' && c != '\t') break;
    ++at;
  }
  g_run.errorMessage.Assign(SubView(line, at, static_cast<uint16_t>(line.len - at)));
}

void SetErrorValues(int32_t errorCount, int32_t maxErrors, const LineMatch& match,
                    int32_t listingRow) {
  g_run.errorNumber.Clear();
  if (EveryError())
    StrAppendDecimal(g_run.errorNumber.Ref(), static_cast<uint32_t>(errorCount));
  else if (errorCount < 10)
    g_run.errorNumber.AppendChar(static_cast<char>('0' + errorCount));
  else if (maxErrors == 10)
    g_run.errorNumber.AppendChar('0');
  else
    StrAppendDecimal(g_run.errorNumber.Ref(), static_cast<uint32_t>(errorCount));
  g_run.sourceLine.Assign(match.lineDigits);
  g_run.sourceColumn.Assign(match.columnDigits);
  g_run.listingRow.Clear();
  StrAppendDecimal(g_run.listingRow.Ref(), static_cast<uint32_t>(listingRow));
}

void OpenMacroSource() {
  TextCreateTemp(g_macroSource, g_run.tempFileName.View());
  if (FlagOn(g_config.b)) WriteMacroLines(g_config.startup);
  if (FlagOn(g_config.w)) {
    WriteMacroLines(g_config.nextError);
    WriteMacroLines(g_config.prevError);
  }
}

// No stale macro file: whenever no new one is made, the old one is emptied.
void EmptyMacroFile() {
  TextFile empty;
  IoStatus();
  TextCreate(empty, g_run.macroFileName.View());
  IoStatus();
  if (!TextClose(empty)) ReportTextFileFailure(empty, g_run.macroFileName.View());
}

// The pass failed (reported): the listing stays as the compiler left it, no
// temporary file stays, QMAC does not run on an incomplete macro source.
void FinishAfterFailure() {
  TextClose(g_macroSource);
  TextClose(g_listing);
  DiscardCopy(false);
  DeleteTempFile(g_run.tempFileName.View());
  EmptyMacroFile();
}

void FinishWithMacros() {
  bool sourceWhole = TextClose(g_macroSource);
  bool listingClosed = TextClose(g_listing);
  if (!sourceWhole || !listingClosed) {
    if (!ReportTextFileFailure(g_macroSource, g_run.tempFileName.View()))
      ReportTextFileFailure(g_listing, g_run.errorListingName.View());
    FinishAfterFailure();
    return;
  }
  if (!KeepCopy()) {
    FinishAfterFailure();
    return;
  }
  EndPassMemory();
  g_run.commandLine.Assign(g_config.qmacCommandLine);
  ExpandPlaceholders(g_run.commandLine.Ref(), ExpandFor::Command);
  RunCommandLine(g_run.commandLine.View());
  if (!FileDelete(g_run.tempFileName.View()) && NoErrorYet())
    ReportFileError(Sv("delete"), g_run.tempFileName.View(), FileError());
  if (!NoErrorYet()) return;
  ConsoleLineEnd();
  Report(MessageKind::Plain, Sv("Macro file created for QEdit"));
  g_run.exitCode = 1;
}

void FinishWithoutErrors() {
  if (!TextClose(g_listing)) {
    ReportTextFileFailure(g_listing, g_run.errorListingName.View());
    FinishAfterFailure();
    return;
  }
  DiscardCopy(true);
  EmptyMacroFile();
  if (NoErrorYet()) g_run.exitCode = 0;
}

// Names the file whose failure stopped the pass.
void ReportPassFailure(uint16_t status) {
  if (ReportCopyFailure()) return;
  if (ReportTextFileFailure(g_macroSource, g_run.tempFileName.View())) return;
  if (ReportTextFileFailure(g_listing, g_run.errorListingName.View())) return;
  ReportFileError(Sv("read"), g_run.errorListingName.View(), status);
}

}  // namespace

void WriteMacroLines(const MacroTemplate& tmpl) {
  const ShortString<255>* lines[2] = {&tmpl.line1, &tmpl.line2};
  for (const ShortString<255>* source : lines) {
    ZODADUDI_SCRATCH ShortString<cap::kMacroLine> line;
    line.Assign(*source);
    ExpandPlaceholders(line.Ref(), ExpandFor::Text);
    if (line.Empty()) continue;
    TextWrite(g_macroSource, line.View());
    TextLineEnd(g_macroSource);
  }
}

namespace {

void RunPass(int16_t row) {
  SetUpMatchStrings(Row(row));
  g_macroSource.failedOp = FileOp::None;
  TextOpenRead(g_listing, g_run.errorListingName.View());
  if (IoStatus() != 0) {
    // A listing the command did not write means no errors; one that is
    // there but cannot be read is a failure.
    if (KindOfEntry(g_run.errorListingName.View()) != EntryKind::None)
      ReportTextFileFailure(g_listing, g_run.errorListingName.View());
    EmptyMacroFile();
    if (NoErrorYet()) g_run.exitCode = 0;
    return;
  }
  // The unique string's anchor is looked for in the scan for the line end.
  const CaseFreeNeedle& unique = UniqueNeedle();
  TextWatch(g_listing, unique.set, unique.text.len != 0 ? unique.setLen : 0);
  const CaseFreeNeedle* everyErrorLine = NeedleOfEveryErrorLine();
  OpenCopy();
  if (IoStatus() != 0) {
    TextClose(g_listing);
    ReportCopyFailure();
    EmptyMacroFile();
    return;
  }

  // Wider than the 16-bit counters of old, so that long listings never wrap.
  int32_t errorCount = 0;
  int32_t listingRow = 0;
  bool macroSourceOpen = false;
  uint16_t failure = 0;
  int32_t maxErrors = MaxErrors();
  bool copyOn = FlagOn(g_config.w);

  // One line buffer for the whole pass: no copy per line.
  ZODADUDI_SCRATCH ShortString<cap::kListingLine> lineBuffer;
  LineMatch match;
  while (!TextEof(g_listing) && (copyOn || errorCount < maxErrors)) {
    // Lines that cannot be error lines go in bulk.
    uint32_t plain = TextSkipLines(g_listing, everyErrorLine);
    if (plain != 0) {
      listingRow += static_cast<int32_t>(plain);
      continue;
    }
    // A view into the listing's buffer where it can be: no copy per line.
    StrView line = TextReadLineView(g_listing, lineBuffer.Ref());
    ++listingRow;
    failure = IoStatus();
    if (failure != 0) break;
    if (!MatchLine(line, match, g_listing.anchorAt)) {
      CopyLineVerbatim(line, g_listing);
      TextCopyRestOfLine(g_listing, nullptr);
      continue;
    }
    ++errorCount;
    listingRow += WriteAnnotatedLine(line, match, errorCount == 1, g_listing);
    TextCopyRestOfLine(g_listing, nullptr);
    if (errorCount > maxErrors) continue;
    SetErrorValues(errorCount, maxErrors, match, listingRow);
    SetMessage(line, match);
    if (!macroSourceOpen) {
      macroSourceOpen = true;
      OpenMacroSource();
    }
    WriteMacroLines(g_config.jumpToError);
  }

  if (failure == 0) failure = IoStatus();  // the end came from a failure
  if (failure != 0) {
    ReportPassFailure(failure);
    FinishAfterFailure();
  } else if (macroSourceOpen) {
    FinishWithMacros();
  } else {
    FinishWithoutErrors();
  }
}

}  // namespace

static_assert(kPassBufferSize <= 0x7FFF, "two pass buffers fit 16 bits");

void BuildErrorMacros(int16_t row) {
  // The largest buffers the memory gives, whole sectors each, up to the
  // build's size; the files' own when they would be no larger.
  uint16_t bytes = 0;
  char* memory = TakePassMemory(2 * kPassBufferSize, &bytes);
  uint16_t each = static_cast<uint16_t>(bytes / 2);
  if (each >= kPassBufferSize)
    each = kPassBufferSize;
  else
    each = static_cast<uint16_t>(each & ~511u);
  if (memory != nullptr && each > kTextBufferSize) {
    TextUseBuffer(g_listing, memory, each);
    UseCopyBuffer(memory + each, each);
  } else if (memory != nullptr) {
    GivePassMemoryBack();
  }
  RunPass(row);
  EndPassMemory();  // after QMAC, FinishWithMacros has given it back already
}


bool ClearOldListing() {
  StrView name = g_run.errorListingName.View();
  switch (KindOfEntry(name)) {
    case EntryKind::None:
      return true;
    case EntryKind::RegularFile:
      if (FileDelete(name)) return true;
      ReportFileError(Sv("delete"), name, FileError());
      return false;
    case EntryKind::Other:
      break;
  }
  ReportFileError(Sv("read"), name, kErrNotRegularFile);
  return false;
}
