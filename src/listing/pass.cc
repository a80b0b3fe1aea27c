#include "commands/commands.h"
#include "config/config.h"
#include "run/report.h"
#include "run/run_state.h"
#include "listing/listing.h"
#include "platform/platform.h"
#include "platform/text_file.h"

namespace {

const uint16_t kErrInTheWay = 80;  // another user's file at one of our names

TextFile g_listing;
TextFile g_macroSource;
// Set once this run has made the macro source: a name it did not make is
// never deleted.
bool g_macroSourceMade = false;

// The pass's memory goes back before any child starts; the files are closed.
void EndPassMemory() {
  TextUseBuffer(g_listing, nullptr, 0);
  UseCopyBuffer(nullptr, 0);
  GivePassMemoryBack();
}


bool EveryError() { return (g_config.extensionFlags & kFlagEveryError) != 0; }

// The limit of jump macros, unless every error is on.
uint16_t MaxErrors() {
  // The two bytes behind the length byte, whatever the stored length.
  const char* first = Macro(MacroSetting::JumpToError).line1.View().data;
  return (first[0] == '@' && first[1] == '$') ? 10 : 12;
}

// The count of the errors in the list, in decimal: all of them, or as many
// as the limit lets through.
inline StrView ListedErrors(StrView counted, bool everyError, uint16_t errorCount, uint16_t maxErrors) {
  if (everyError || errorCount < maxErrors) return counted;
  return maxErrors == 10 ? Sv("10") : Sv("12");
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

// The distinct files that the listed errors name, for the host's closing
// line: their names' hashes in a table of open addressing. Once it is full
// (a build with errors in thousands of files), a name counts as new when it
// differs from the one before.
const uint16_t kFileHashes = cap::kHostMessages ? 8192 : 1;
uint32_t g_fileHashes[kFileHashes];
uint32_t g_lastFileHash = 0;

void ForgetFiles() {
  for (uint32_t& h : g_fileHashes) h = 0;
  g_lastFileHash = 0;
}

// 1 when name is a file not counted before, else 0.
int32_t NewFile(StrView name) {
  uint32_t hash = 2166136261u;
  for (uint16_t i = 0; i < name.len; ++i) hash = (hash ^ static_cast<uint8_t>(name.data[i])) * 16777619u;
  if (hash == 0) hash = 1;
  uint32_t last = g_lastFileHash;
  g_lastFileHash = hash;
  for (uint16_t probe = 0; probe < kFileHashes; ++probe) {
    uint32_t& slot = g_fileHashes[(hash + probe) % kFileHashes];
    if (slot == hash) return 0;
    if (slot == 0) {
      slot = hash;
      return 1;
    }
  }
  return hash != last ? 1 : 0;
}

// $K is the error's number, except that the tenth of ten macros is @0.
void SetErrorValues(StrView errorNumber, bool tenthOfTen, const LineMatch& match,
                    StrView listingRow) {
  if (tenthOfTen)
    g_run.errorNumber.Assign("0");
  else
    g_run.errorNumber.Assign(errorNumber);
  g_run.errorFile.Assign(NamedFilesActive() ? LastNamedFile() : g_run.fileName.View());
  g_run.sourceLine.Assign(match.lineDigits);
  g_run.sourceColumn.Assign(match.columnDigits);
  g_run.listingRow.Assign(listingRow);
}

// False when a macro line did not fit (POSIX).
bool OpenMacroSource() {
  TextCreateTemp(g_macroSource, g_run.tempFileName.View());
  g_macroSourceMade = g_macroSource.open;
  if (FlagOn(g_config.b) && !WriteMacroLines(Macro(MacroSetting::Startup))) return false;
  return !FlagOn(g_config.w) || (WriteMacroLines(Macro(MacroSetting::NextError)) &&
                                 WriteMacroLines(Macro(MacroSetting::PrevError)));
}

// The pass failed (reported): the listing stays as the compiler left it, no
// temporary file stays, QMAC does not run on an incomplete macro source.
void FinishAfterFailure() {
  TextClose(g_macroSource);
  TextClose(g_listing);
  DiscardCopy(false);
  if (g_macroSourceMade) DeleteTempFile(g_run.tempFileName.View());
  EmptyMacroFile();
}

// No macro file from a QMAC that did not make one: the file made for it goes
// again where none was before, else it is emptied.
void NoMacroFileFromQmac(bool madeHere) {
  if (madeHere)
    FileDelete(g_run.macroFileName.View());
  else
    EmptyMacroFile();
}

// The macro source becomes the macro file in one step, no process started.
// False when that failed (reported): anything but a regular file of the
// user's own at the macro file's name stays as it was, an old macro file is
// emptied, and a macro source that holds the only list is kept.
bool MacroSourceTakesItsPlace() {
  StrView source = g_run.tempFileName.View();
  StrView list = g_run.macroFileName.View();
  EntryKind kind = KindOfName(list);
  if (kind == EntryKind::Foreign) {
    ReportFileError(Sv("replace"), list, kErrInTheWay);
  } else if (kind == EntryKind::Other) {
    ReportFileError(Sv("replace"), list, kErrNotRegularFile);
  } else {
    bool sourceKept = false;
    if (ReplaceFile(source, list, sourceKept)) return true;
    // The list is in place when only the delete of a backup failed.
    if (sourceKept || KindOfEntry(source) == EntryKind::None) return false;
    EmptyMacroFile();
  }
  DeleteTempFile(source);
  return false;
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
  g_run.commandLine.Assign(QmacCommandLine().View());
  bool qmacFits = ReportIfCut(ExpandPlaceholders(g_run.commandLine.Ref(), ExpandFor::Command),
                              "Command line too long");
  if (!qmacFits || !KeepCopy()) {
    FinishAfterFailure();
    return;
  }
  EndPassMemory();
  if (MacroSourceIsTheList()) {
    if (!MacroSourceTakesItsPlace()) return;
  } else {
    // QMAC's redirection then writes into a file of ours, never through a link.
    StrView macroFile = g_run.macroFileName.View();
    bool madeHere = cap::kSharedFolders && KindOfName(macroFile) == EntryKind::None;
    if (cap::kSharedFolders && !MakeOwnEmptyFile(macroFile)) {
      DeleteTempFile(g_run.tempFileName.View());
      return;
    }
    ChildEnd end = RunCommandLine(g_run.commandLine.View());
    if (!NoErrorYet()) NoMacroFileFromQmac(madeHere);  // QMAC could not be started
    // QMAC may have taken the macro source away itself (mv $T $M).
    if (NoErrorYet())
      DeleteTempFile(g_run.tempFileName.View());
    else
      FileDelete(g_run.tempFileName.View());
    if (!NoErrorYet()) return;
    if (cap::kCommandStatusCounts && end == ChildEnd::Stopped) {
      // The run was told to end while QMAC ran: no stale macro file.
      NoMacroFileFromQmac(madeHere);
      g_run.exitCode = kExitBreak;
      return;
    }
    if (cap::kCommandStatusCounts && end != ChildEnd::Ok) {
      // What a failed QMAC left is no macro file.
      ReportCommandFailure(false);
      NoMacroFileFromQmac(madeHere);
      return;
    }
  }
  ConsoleLineEnd();
  // The host closes with the count of errors instead (RunPass).
  if (!cap::kHostMessages) Report(MessageKind::Plain, Sv("Macro file created for QEdit"));
  g_run.exitCode = 1;
}

void FinishClean() {
  if (!NoErrorYet()) return;
  g_run.exitCode = 0;
}

void FinishWithoutErrors() {
  if (!TextClose(g_listing)) {
    ReportTextFileFailure(g_listing, g_run.errorListingName.View());
    FinishAfterFailure();
    return;
  }
  DiscardCopy(true);
  EmptyMacroFile();
  FinishClean();
}

// Names the file whose failure stopped the pass.
void ReportPassFailure(uint16_t status) {
  if (ReportCopyFailure()) return;
  if (ReportTextFileFailure(g_macroSource, g_run.tempFileName.View())) return;
  if (ReportTextFileFailure(g_listing, g_run.errorListingName.View())) return;
  ReportFileError(Sv("read"), g_run.errorListingName.View(), status);
}

}  // namespace

bool WriteMacroLines(const MacroText& tmpl) {
  const StrView lines[2] = {tmpl.line1.View(), tmpl.line2.View()};
  for (StrView source : lines) {
    ZODADUDI_SCRATCH ShortString<cap::kMacroLine> line;
    line.Assign(source);
    if (!ReportIfCut(ExpandPlaceholders(line.Ref(), ExpandFor::Text), "Macro line too long"))
      return false;
    if (line.Empty()) continue;
    TextWrite(g_macroSource, line.View());
    // A plain list is read by the host's own programs.
    if ((g_config.extensionFlags & kFlagPlainList) != 0 && LoneLineFeedEndsLine())
      TextWriteChar(g_macroSource, '\n');
    else
      TextLineEnd(g_macroSource);
  }
  return true;
}

namespace {

void RunPass(int16_t row) {
  SetUpMatchStrings(Row(row));
  IoStatus();  // no failure of an earlier run stands
  g_macroSource.failedOp = FileOp::None;
  g_macroSourceMade = false;
  TextOpenRead(g_listing, g_run.errorListingName.View());
  if (IoStatus() != 0) {
    // A listing the command did not write means no errors; one that is
    // there but cannot be read is a failure.
    if (KindOfName(g_run.errorListingName.View()) != EntryKind::None) {
      ReportTextFileFailure(g_listing, g_run.errorListingName.View());
    } else {
      // With W on the copy is made and thrown away all the same, so that a
      // stale one of an earlier run goes. One that cannot be made is no
      // failure here: nothing needs it.
      OpenCopy();
      if (IoStatus() == 0) DiscardCopy(true);
    }
    EmptyMacroFile();
    FinishClean();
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

  // The rows and the errors counted in decimal, up to 10 digits: unlike the
  // 16-bit counters of old, no listing wraps them. errorCount counts only
  // as far as the limits need.
  ShortString<cap::kCounter> listingRow, errorNumber;
  uint16_t errorCount = 0;
  // The distinct files that the listed errors name.
  int32_t filesNamed = 0;
  if (cap::kHostMessages) ForgetFiles();
  bool macroSourceOpen = false;
  bool lineFits = true;
  uint16_t failure = 0;
  bool everyError = EveryError();
  uint16_t maxErrors = MaxErrors();
  bool copyOn = FlagOn(g_config.w);

  // One line buffer for the whole pass: no copy per line.
  ZODADUDI_SCRATCH ShortString<cap::kListingLine> lineBuffer;
  LineMatch match;
  while (!TextEof(g_listing) && (copyOn || everyError || errorCount < maxErrors)) {
    // Lines that cannot be error lines go in bulk.
    uint32_t plain = TextSkipLines(g_listing, everyErrorLine);
    if (plain != 0) {
      StrAddDecimal(listingRow.Ref(), plain);
      continue;
    }
    // A view into the listing's buffer where it can be: no copy per line.
    StrView line = TextReadLineView(g_listing, lineBuffer.Ref());
    StrIncrementDecimal(listingRow.Ref());
    failure = IoStatus();
    if (failure != 0) break;
    if (!MatchLine(line, match, g_listing.anchorAt)) {
      CopyLineVerbatim(line, g_listing);
      TextCopyRestOfLine(g_listing, nullptr);
      continue;
    }
    StrIncrementDecimal(errorNumber.Ref());
    if (errorCount <= maxErrors) ++errorCount;
    if (WriteAnnotatedLine(line, match, errorCount == 1, g_listing) != 0)
      StrIncrementDecimal(listingRow.Ref());
    TextCopyRestOfLine(g_listing, nullptr);
    if (!everyError && errorCount > maxErrors) continue;
    SetErrorValues(errorNumber.View(), !everyError && maxErrors == 10 && errorCount == 10, match,
                   listingRow.View());
    SetMessage(line, match);
    if (cap::kHostMessages) filesNamed += NewFile(g_run.errorFile.View());
    if (!macroSourceOpen) {
      macroSourceOpen = true;
      lineFits = OpenMacroSource();
    }
    lineFits = lineFits && WriteMacroLines(Macro(MacroSetting::JumpToError));
    if (!lineFits) break;
  }

  if (failure == 0) failure = IoStatus();  // the end came from a failure
  if (!lineFits) {
    // Reported as it was found; the macro source is incomplete.
    FinishAfterFailure();
  } else if (failure != 0) {
    ReportPassFailure(failure);
    FinishAfterFailure();
  } else if (macroSourceOpen) {
    if (cap::kHostMessages) {
      g_run.listedErrors.Assign(ListedErrors(errorNumber.View(), everyError, errorCount, maxErrors));
      g_run.filesNamed = filesNamed;
    }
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


namespace {

// False, reported, when name holds anything but a regular file of the
// user's own; verb names what cannot be done with something not a regular
// file there.
bool OwnOrFree(StrView name, EntryKind kind, const char* verb) {
  if (kind == EntryKind::None || kind == EntryKind::RegularFile) return true;
  if (cap::kSharedFolders && kind == EntryKind::Foreign)
    ReportFileError(Sv("create"), name, kErrInTheWay);
  else
    ReportFileError(Sv(verb), name, kErrNotRegularFile);
  return false;
}

}  // namespace

bool ClearOldListing() {
  StrView name = g_run.errorListingName.View();
  EntryKind kind = KindOfName(name);
  if (!OwnOrFree(name, kind, "read")) return false;
  // Where folders are shared, the redirections of the command and of QMAC
  // must meet no link and no other user's file: both names are checked now.
  if (cap::kSharedFolders) {
    StrView macro = g_run.macroFileName.View();
    return OwnOrFree(macro, KindOfName(macro), "create") && MakeOwnEmptyFile(name);
  }
  if (kind == EntryKind::None || FileDelete(name)) return true;
  ReportFileError(Sv("delete"), name, FileError());
  return false;
}

bool MakeOwnEmptyFile(StrView name) {
  if (cap::kSharedFolders && KindOfName(name) == EntryKind::RegularFile && !FileDelete(name)) {
    ReportFileError(Sv("delete"), name, FileError());
    return false;
  }
  int16_t handle = cap::kSharedFolders ? RawCreateNew(name) : RawCreate(name);
  const char* verb = "create";
  if (handle >= 0) {
    if (RawClose(handle)) return true;
    verb = "close";
  }
  ReportFileError(Sv(verb), name, RawLastError());
  return false;
}

void EmptyMacroFile() {
  StrView name = g_run.macroFileName.View();
  if (FlagOn(g_config.q) && KindOfName(name) == EntryKind::RegularFile) MakeOwnEmptyFile(name);
}
