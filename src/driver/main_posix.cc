// The program entry on POSIX: the settings files after the block, then the run.
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <deque>
#include <string>
#include <vector>

#include "config/config.h"
#include "driver/driver.h"
#include "installer/keys.h"
#include "installer/settings.h"
#include "platform/platform.h"

// LoadSettings fills the row table without a bound check of its own, so the limits of the settings
// reader and of the core have to stay equal.
static_assert(cap::kRows == keys::kHostMaxRows, "rows");
static_assert(cap::kFileName == keys::kHostFileName, "names");
static_assert(cap::kExtension == keys::kHostExtension, "extensions");
static_assert(cap::kCommandLine == keys::kHostCommandLine, "command lines");
static_assert(cap::kMacroLine == keys::kHostMacroLine, "macro lines, unique and lead-in strings");

namespace {

// The texts that the core's views point into (a deque moves none of them);
// each kept with two bytes beyond its end, since the core may read the
// first two of any macro line.
std::deque<std::string> g_texts;
// UseTextSettings gets the address of this object, and its views point into g_texts, so both have
// to outlive main's locals.
TextSettings g_settings;

// The length given leaves out the two added bytes: "ab" is stored as four bytes with length 2. The
// view stays good because nothing is ever removed from g_texts.
SettingText Keep(const std::string& text) {
  g_texts.push_back(text + std::string(2, '\0'));
  return SettingText{g_texts.back().data(), static_cast<uint16_t>(text.size())};
}

// "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives ".".
std::string Folder(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The program's own file, links resolved: the system file lies beside it.
std::string OwnFile(const char* argv0) {
  std::vector<char> buf(PATH_MAX + 1);
  // readlink writes no terminating zero, so the string is built from the count it returns.
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n > 0) return std::string(buf.data(), static_cast<size_t>(n));
  std::string name = argv0;
  // Without /proc the name comes from argv[0]; one without a slash was found through PATH, so that
  // search is repeated here.
  if (name.find('/') == std::string::npos) {
    const char* path = getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    size_t at = 0;
    // The <= lets an empty last entry count: "a:" tries a, then the current folder, as an empty
    // PATH entry means. An unset PATH also tries the current folder.
    while (at <= dirs.size()) {
      size_t end = dirs.find(':', at);
      if (end == std::string::npos) end = dirs.size();
      std::string candidate = (end == at ? std::string(".") : dirs.substr(at, end - at)) + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) {
        name = candidate;
        break;
      }
      at = end + 1;
    }
  }
  // realpath allocates the result, which is copied and freed; when it fails, the unresolved name
  // still serves to find the folder.
  char* real = realpath(name.c_str(), nullptr);
  if (real == nullptr) return name;
  std::string resolved = real;
  free(real);
  return resolved;
}

// The user's file: $ZODADUDI_SETTINGS when set (empty: none), else the XDG
// place, else the one below HOME. required: it must be there.
std::string UserFile(bool& required) {
  required = false;
  // Set but empty, the variable returns an empty name, which LoadSettings skips, and neither XDG
  // nor HOME is asked.
  if (const char* named = getenv("ZODADUDI_SETTINGS")) {
    required = named[0] != 0;
    return named;
  }
  const char* xdg = getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is passed over and HOME is tried next.
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/zodadudi/settings.toml";
  const char* home = getenv("HOME");
  if (home != nullptr && home[0] != 0) return std::string(home) + "/.config/zodadudi/settings.toml";
  return "";
}

void LoadSettings(const char* argv0) {
  // The block gives the starting values; the system file and then the user's file are applied to
  // the same host, so the order of names matters.
  installer::HostSettings host = installer::FromBlock(g_config);
  std::vector<std::string> files, problems;
  bool required = false;
  std::string user = UserFile(required);
  std::string names[2] = {installer::SystemSettingsFile(Folder(OwnFile(argv0))), user};
  for (int i = 0; i < 2; ++i) {
    if (names[i].empty()) continue;
    std::string text, why;
    installer::Read r = installer::ReadSettingsFile(names[i], i == 1 && required, text, why);
    if (r == installer::Read::Absent) continue;
    // A refused file does not end the loop, so the problems of both files are gathered in one run.
    std::vector<std::string> errors;
    if (r == installer::Read::Refused)
      errors.push_back(why);
    else if (installer::ApplyHostSettings(text, names[i], host, errors))
      files.push_back(names[i]);
    problems.insert(problems.end(), errors.begin(), errors.end());
  }

  // Only the block goes back into g_config; the texts reach the core as views through g_settings.
  memcpy(&g_config, &host.block, sizeof g_config);
  g_settings.names[static_cast<int>(NameSetting::TempFile)] = Keep(host.Text(keys::kTop, "temp_file"));
  g_settings.names[static_cast<int>(NameSetting::ErrorListing)] = Keep(host.Text(keys::kTop, "error_listing"));
  g_settings.names[static_cast<int>(NameSetting::MacroFile)] = Keep(host.Text(keys::kTop, "macro_file"));
  g_settings.qmacCommandLine = Keep(host.Text(keys::kTop, "qmac_command"));
  // The position here decides the index in macros: startup 0, jump to error 1, next error 2,
  // previous error 3.
  const uint8_t sections[4] = {keys::kStartup, keys::kJumpToError, keys::kNextError, keys::kPrevError};
  for (int i = 0; i < 4; ++i)
    g_settings.macros[i] = MacroText{Keep(host.Text(sections[i], "line1")), Keep(host.Text(sections[i], "line2"))};
  g_settings.rowCount = static_cast<int16_t>(host.rows.size());
  for (size_t r = 0; r < host.rows.size(); ++r)
    g_settings.rows[r] = RowText{Keep(host.Text(keys::kRow, "extension", r)), Keep(host.Text(keys::kRow, "command", r)),
                                 Keep(host.Text(keys::kRow, "unique", r)), Keep(host.Text(keys::kRow, "lead_in", r))};
  // Counts just the files that were applied, so absent and refused ones are not listed.
  g_settings.fileCount = static_cast<uint8_t>(files.size());
  for (size_t i = 0; i < files.size(); ++i) g_settings.files[i] = Keep(files[i]);

  // Every problem, one a line, as long as the message holds them.
  std::string refusal;
  for (const std::string& p : problems) {
    std::string line = (refusal.empty() ? "" : "\n") + p;
    if (refusal.size() + line.size() > cap::kMessage) break;
    refusal += line;
  }
  // Nothing is reported here: Run checks the refusal after parsing the command line, so that a run
  // that needs no settings can still go on.
  g_settings.refusal = Keep(refusal);
  UseTextSettings(&g_settings);
}

}  // namespace

int main(int argc, char** argv) {
  StartUp(argc, argv);
  // Has to come before ProgramEntry, which never returns and whose run reads these settings. With
  // no argv[0], the plain program name is looked up in PATH.
  LoadSettings(argc > 0 ? argv[0] : "zodadudi");
  ProgramEntry();
}
