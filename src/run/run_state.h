// The run's global state: its mode, the source file's parts, the placeholder
// values, the overrides, the copy's name and the exit code.
#ifndef ZODADUDI_RUN_RUN_STATE_H
#define ZODADUDI_RUN_RUN_STATE_H

#include <stdint.h>

#include "base/capacities.h"
#include "base/short_string.h"

// ShowVersion only on the host (--version).
enum class RunMode : uint8_t { ShowUsage, Compile, ShowDefaults, ShowVersion };

struct RunState {
  RunMode mode = RunMode::ShowUsage;
  ShortString<cap::kFileName> fileName;  // $F
  ShortString<1> drive;                  // $D
  ShortString<cap::kFolder> directory;   // $P
  ShortString<cap::kName> name;          // $N
  ShortString<cap::kExtension> extension;  // $E
  bool specialExtensionGiven = false;
  ShortString<cap::kExtension> lookupExtension;
  int16_t tableIndex = 0;
  int16_t paramIndex = 0;
  ShortString<cap::kCommandLine> commandLine;
  uint16_t exitCode = 0;
  ShortString<cap::kCounter> errorNumber;        // $K
  ShortString<cap::kLineDigits> sourceLine;      // $S
  ShortString<cap::kColumnDigits> sourceColumn;  // $C
  ShortString<cap::kCounter> listingRow;         // $R
  ShortString<cap::kFileName> outputOverride;
  ShortString<cap::kFileName> macroOverride;
  // The working names of the run ($T, $O, $M), derived from the block's.
  ShortString<cap::kFileName> tempFileName;
  ShortString<cap::kFileName> errorListingName;
  ShortString<cap::kFileName> macroFileName;
  ShortString<cap::kFileName> copyFileName;
  ShortString<cap::kMacroLine> uniqueString;  // $U
  ShortString<cap::kMacroLine> leadInString;  // $L
  ShortString<cap::kMacroLine> errorMessage;  // $X: the error line after its numbers
  // For the host's closing line: the errors in the list, in decimal (empty
  // for none), and the files they name.
  ShortString<cap::kCounter> listedErrors;
  int32_t filesNamed = 0;
  ShortString<cap::kFileName> errorFile;      // $G: the file the error line names
  // --help or --version (POSIX): shown even when a settings file was refused.
  bool settingsNotNeeded = false;
};

extern RunState g_run;

// An exit code of this value or more means an error has been reported.
const uint16_t kErrorReported = 128;
const uint16_t kExitError = 129;
const uint16_t kExitBreak = 255;  // the user's break

inline bool NoErrorYet() { return g_run.exitCode < kErrorReported; }

// Empties the per-run values, clears the exit code, sets up the work files.
void ResetState();

#endif
