/*
 * Takes a program file into memory, finds the configuration block between two marker strings,
 * copies it out, and puts a changed image back in place of a file. LocateBlock yields the offset
 * that BlockAt relies on, since BlockAt checks no bounds itself. Failures are reported as false
 * with a message in error, and the output arguments are set on success only.
 */
#include "installer/block_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace installer {

namespace {

const char kStartText[] = "**TEV 2.08** PATCH AREA>";
const char kEndText[] = "<PATCH AREA END";

// The markers are stored with a length byte in front, so the start text is searched for as byte 24
// and its 24 characters.
std::string Marker(const char* text) {
  std::string s(1, static_cast<char>(strlen(text)));
  return s + text;
}

// "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".".
std::string Folder(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open: " + strerror(errno);
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) {
    error = path + ": cannot read";
    return false;
  }
  bytes = s.str();
  return true;
}

bool LocateBlock(const std::string& image, size_t& offset, std::string& error) {
  std::string start = Marker(kStartText);
  size_t at = image.find(start);
  if (at == std::string::npos) {
    error = "no configuration block: the start marker \"" + std::string(kStartText) +
            "\" is not in the file";
    return false;
  }
  // Searching from at + 1 finds a second marker wherever it lies, even one overlapping the first.
  if (image.find(start, at + 1) != std::string::npos) {
    error = "the start marker \"" + std::string(kStartText) +
            "\" occurs more than once: cannot tell which block to use";
    return false;
  }
  size_t end = at + offsetof(ConfigBlock, endMarker);
  std::string endMarker = Marker(kEndText);
  // The size is tested first, because compare throws when end lies beyond the image.
  if (image.size() < end + endMarker.size() || image.compare(end, endMarker.size(), endMarker) != 0) {
    error = "the end marker \"" + std::string(kEndText) + "\" is not 3492 bytes behind the start marker";
    return false;
  }
  offset = at;
  return true;
}

ConfigBlock BlockAt(const std::string& image, size_t offset) {
  ConfigBlock block;
  memcpy(&block, image.data() + offset, sizeof block);
  return block;
}

bool WriteAtomically(const std::string& target, const std::string& image, unsigned mode,
                     std::string& error) {
  // The temporary file shares the target's folder because rename cannot cross file systems.
  std::string tmpl = Folder(target) + "/.zodadudi-install-XXXXXX";
  std::string name = tmpl;
  // mkstemp replaces the X's in name, so name is the real path from here on.
  int fd = mkstemp(&name[0]);
  if (fd < 0) {
    error = target + ": cannot create a temporary file beside it: " + strerror(errno);
    return false;
  }
  // The message is built first, since close and unlink may change errno.
  auto fail = [&](const std::string& what) {
    error = target + ": " + what + ": " + strerror(errno);
    close(fd);
    unlink(name.c_str());
    return false;
  };
  size_t done = 0;
  while (done < image.size()) {
    // write may take fewer bytes than asked, so the loop goes on from done; an interrupted call is
    // repeated.
    ssize_t n = write(fd, image.data() + done, image.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("cannot write");
    done += static_cast<size_t>(n);
  }
  // mkstemp creates the file readable by its owner alone, so the wanted mode is set here.
  if (fchmod(fd, mode) != 0) return fail("cannot set the file mode");
  // The data must reach the disk before the rename, or a crash could leave the target's name on
  // incomplete contents.
  if (fsync(fd) != 0) return fail("cannot flush to disk");
  // fail is not used from here on, as it would close fd a second time.
  if (close(fd) != 0) {
    error = target + ": cannot close: " + strerror(errno);
    unlink(name.c_str());
    return false;
  }
  if (rename(name.c_str(), target.c_str()) != 0) {
    error = target + ": cannot replace: " + strerror(errno);
    unlink(name.c_str());
    return false;
  }
  return true;
}

}  // namespace installer
