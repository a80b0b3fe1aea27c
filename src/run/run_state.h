// The run's global state: its mode, the source file's parts, the placeholder
// values, the overrides, the copy's name and the exit code.
#ifndef ZODADUDI_RUN_RUN_STATE_H
#define ZODADUDI_RUN_RUN_STATE_H

#include <stdint.h>

#include "base/short_string.h"

enum class RunMode : uint8_t { ShowUsage, Compile, ShowDefaults };

struct RunState {
  RunMode mode = RunMode::ShowUsage;
  ShortString<79> fileName;   // $F
  ShortString<1> drive;       // $D
  ShortString<67> directory;  // $P
  ShortString<8> name;        // $N
  ShortString<4> extension;   // $E
  bool specialExtensionGiven = false;
  ShortString<4> lookupExtension;
  int16_t tableIndex = 0;
  int16_t paramIndex = 0;
  ShortString<127> commandLine;
  uint16_t exitCode = 0;
  ShortString<2> errorNumber;   // $K
  ShortString<5> sourceLine;    // $S
  ShortString<3> sourceColumn;  // $C
  ShortString<5> listingRow;    // $R
  ShortString<79> outputOverride;
  ShortString<79> macroOverride;
  ShortString<79> copyFileName;
  ShortString<255> uniqueString;  // $U
  ShortString<255> leadInString;  // $L
};

extern RunState g_run;

// An exit code of this value or more means an error has been reported.
const uint16_t kErrorReported = 128;
const uint16_t kExitError = 129;

inline bool NoErrorYet() { return g_run.exitCode < kErrorReported; }

// Empties the per-run values, clears the exit code, sets up the work files.
void ResetState();

#endif
