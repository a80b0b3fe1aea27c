// A listing with a Ctrl-Z at a given byte, and the annotated copy that the
// text before it gives: nothing behind the Ctrl-Z may be read.
#ifndef ZODADUDI_TESTS_E2E_CTRL_Z_H
#define ZODADUDI_TESTS_E2E_CTRL_Z_H

#include <string>

namespace e2e {

struct CtrlZListing {
  std::string listing, copy;
};

// An error on row 2 (FOO.PAS line 2, column 1), lines of 99 bytes, then one
// that ends with before and the Ctrl-Z on byte z; behind it an error line
// and more than a buffer of size bytes, and one more error line. A line ends
// at CR, CR LF, or, where loneLf says so, a lone LF. oneLine: no lines of 99
// bytes, one long line from row 3 on.
inline CtrlZListing CtrlZAt(size_t z, const std::string& before, size_t size, bool loneLf,
                            bool oneLine = false) {
  std::string listing = "head\r\nFOO.PAS(2,1) Error: first\r\n";
  while (!oneLine && listing.size() + before.size() + 200 < z) listing += std::string(97, 'x') + "\r\n";
  listing += std::string(z - before.size() - listing.size(), 'y') + before;
  std::string text = listing;
  listing += "\x1A" "FOO.PAS(77,7) after\r\n" + std::string(size, 'm') + "\r\nFOO.PAS(78) after\r\n";
  // The copy: every line before the Ctrl-Z with CR LF, the error marked.
  std::string copy;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of(loneLf ? "\r\n" : "\r", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    copy += (line == "FOO.PAS(2,1) Error: first" ? "FOO.PAS(\xFF" "2,\xFF" "1) Error: first" : line) + "\r\n";
    start = end + 1;
    if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return {listing, copy};
}

}  // namespace e2e

#endif
