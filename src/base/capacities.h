// Sizes and name rules of the target: one set for MS-DOS (and the simulated
// DOS machine of the tests), one for POSIX hosts. The core is compiled once
// per set; ZODADUDI_POSIX_SIZES picks the host's.
#ifndef ZODADUDI_BASE_CAPACITIES_H
#define ZODADUDI_BASE_CAPACITIES_H

#include <stdint.h>

namespace cap {

#if defined(ZODADUDI_POSIX_SIZES)
const uint16_t kFileName = 4095;     // $F, working names, /O, /M, the copy
const uint16_t kFolder = 4095;       // $P
const uint16_t kName = 255;          // $N
const uint16_t kExtension = 255;     // $E, the lookup extension with its dot
const uint16_t kParam = 4095;        // FILE, options, switch values
const uint16_t kEnvValue = 4095;     // TMP, COMSPEC
const uint16_t kCommandLine = 32767; // expanded and shown
const uint16_t kTail = 32767;        // handed to the interpreter
const uint16_t kListingLine = 32767; // the part of a listing line searched
const uint16_t kMacroLine = 32767;   // an expanded macro line, $U, $L
const uint16_t kMessage = 8191;      // one message of Report
// A value past its capacity is an error, never a silent cut.
const bool kCutIsError = true;
// Host names: case kept, the extension after the last dot of the last part.
const bool kHostNames = true;
// The exit status of the compile and QMAC commands counts.
const bool kCommandStatusCounts = true;
// The host's command line: FILE may be an absolute name ("/home/me/x.c"),
// "--" ends the switches, "--help" and "--version"; an option after FILE
// that no template uses is an error.
const bool kHostCommandLine = true;
// The host's messages: errors on the error stream, the screens' own
// characters in the console's character set, a closing line that counts
// the errors, the usage screen's own way to change the defaults.
const bool kHostMessages = true;
// Settings files after the block, with rows of their own.
const bool kSettingsFiles = true;
const int16_t kRows = 64;
// Folders may be shared with other users and hold links: the program's own
// files are checked without following links and made by the program itself.
const bool kSharedFolders = true;
#else
const uint16_t kFileName = 79;
const uint16_t kFolder = 67;
const uint16_t kName = 8;
const uint16_t kExtension = 4;
const uint16_t kParam = 255;
const uint16_t kEnvValue = 255;
const uint16_t kCommandLine = 127;
const uint16_t kTail = 126;
const uint16_t kListingLine = 255;
const uint16_t kMacroLine = 255;
const uint16_t kMessage = 255;
const bool kCutIsError = false;
const bool kHostNames = false;
const bool kCommandStatusCounts = false;
const bool kHostCommandLine = false;
const bool kHostMessages = false;
const bool kSettingsFiles = false;
const int16_t kRows = 10;
const bool kSharedFolders = false;
#endif

// The same on both: counters are decimal numbers of up to 10 digits; the
// source line and column digits as the widest rule takes them.
const uint16_t kCounter = 10;
const uint16_t kLineDigits = 9;
const uint16_t kColumnDigits = 5;
// Room for joining a folder and a name (a path being expanded, TMP in front
// of a name); on DOS every such text fits one length byte.
const uint16_t kJoinedPath = kCutIsError ? kFileName + kParam + 2 : 255;

// The parameter in hand while the switches are read, and a switch's value.
const uint16_t kCurrentParam = kCutIsError ? kParam : 127;
const uint16_t kSwitchValue = kCutIsError ? kParam : 79;

}  // namespace cap

// Scratch strings inside a function: static on POSIX, where they are large
// and a fill on every call would cost; on the stack on DOS, so that they
// take no memory while a child runs.
#if defined(ZODADUDI_POSIX_SIZES)
#define ZODADUDI_SCRATCH static
#else
#define ZODADUDI_SCRATCH
#endif

#endif
