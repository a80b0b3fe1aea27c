// zodadudi-install: shows and installs the settings kept in a program file.
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "installer/block_file.h"
#include "installer/settings.h"

using namespace installer;

namespace {

// Exit status 2 is kept for a malformed command line. Show and Apply return 1 when a well-formed
// command fails.
int Usage() {
  fprintf(stderr,
          "usage: zodadudi-install show PROGRAM [--dos]\n"
          "       zodadudi-install apply PROGRAM SETTINGS.toml [--output NEW]\n");
  return 2;
}

int Fail(const std::string& message) {
  fprintf(stderr, "zodadudi-install: %s\n", message.c_str());
  return 1;
}

// After a true return, image holds the whole file and offset is where the block starts in it; the
// callers use offset only then. LocateBlock sees bytes and no file name, so the path is put before
// its message here.
bool LoadProgram(const std::string& path, std::string& image, size_t& offset, std::string& error) {
  if (!ReadWholeFile(path, image, error)) return false;
  if (!LocateBlock(image, offset, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

// A program in PREFIX/bin reads PREFIX/share/zodadudi/settings.toml after its
// block; show writes both, as the program has them (not in the DOS form).
int Show(const std::string& program, bool dos) {
  std::string image, error;
  size_t offset;
  if (!LoadProgram(program, image, offset, error)) return Fail(error);
  std::string text = ShowSettings(BlockAt(image, offset), program, dos);
  // realpath follows symbolic links, so a link in another folder still leads to the share folder
  // of the real program. When it fails it gives null, folder stays empty and the block alone is
  // shown.
  char* real = dos ? nullptr : realpath(program.c_str(), nullptr);
  std::string folder = real != nullptr ? real : "";
  free(real);
  // "/opt/z/bin/prog" gives "/opt/z/bin". In "/prog" the only slash is at index 0, so one
  // character is kept and the folder is "/" instead of empty, which would mean no folder at all.
  folder = folder.substr(0, folder.rfind('/') == 0 ? 1 : folder.rfind('/'));
  std::string system = folder.empty() ? "" : SystemSettingsFile(folder);
  std::string document, why;
  Read r = system.empty() ? Read::Absent : ReadSettingsFile(system, false, document, why);
  if (r == Read::Refused) return Fail(why);
  if (r == Read::Done) {
    HostSettings settings = FromBlock(BlockAt(image, offset));
    std::vector<std::string> errors;
    if (!ApplyHostSettings(document, system, settings, errors)) {
      for (const std::string& e : errors) fprintf(stderr, "zodadudi-install: %s\n", e.c_str());
      return 1;
    }
    text = ShowHostSettings(settings, program + " and " + system,
                            "mkdir -p ~/.config/zodadudi && cp FILE ~/.config/zodadudi/settings.toml");
  }
  // stdout is buffered, so a full disk or closed pipe may show only at the flush. Both results
  // must be good before 0 is returned.
  bool written = fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (fflush(stdout) == 0 && written) return 0;
  return Fail(std::string("cannot write the settings: ") + strerror(errno));
}

int Apply(const std::string& program, const std::string& settingsPath, const std::string& output) {
  std::string image, error, document;
  size_t offset;
  if (!LoadProgram(program, image, offset, error)) return Fail(error);
  if (!ReadWholeFile(settingsPath, document, error)) return Fail(error);
  ConfigBlock block = BlockAt(image, offset);
  std::vector<std::string> errors;
  if (!ApplySettings(document, settingsPath, block, errors)) {
    for (const std::string& e : errors) fprintf(stderr, "zodadudi-install: %s\n", e.c_str());
    fprintf(stderr, "zodadudi-install: nothing written\n");
    return 1;
  }
  // The block is overwritten in place, so the image keeps its length and every byte outside the
  // block. Up to here only memory has changed.
  memcpy(&image[offset], &block, sizeof block);
  struct stat st;
  // The mode comes from the program even with --output, so the new file is as executable as its
  // source. The mask drops the file type bits: 0100755 becomes 0755.
  if (stat(program.c_str(), &st) != 0) return Fail(program + ": cannot read its file mode");
  std::string target = output.empty() ? program : output;
  if (!WriteAtomically(target, image, st.st_mode & 07777, error)) return Fail(error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe is a write error to report, not a silent end.
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  // Exact argument counts are matched, so a surplus or misspelt argument ends in Usage and is not
  // ignored.
  if (args.size() == 2 && args[0] == "show") return Show(args[1], false);
  if (args.size() == 3 && args[0] == "show" && args[2] == "--dos") return Show(args[1], true);
  if (args.size() == 3 && args[0] == "apply") return Apply(args[1], args[2], "");
  if (args.size() == 5 && args[0] == "apply" && args[3] == "--output")
    return Apply(args[1], args[2], args[4]);
  return Usage();
}
