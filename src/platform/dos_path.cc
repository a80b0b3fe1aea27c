#include "platform/dos_path.h"

#include "platform/platform.h"

namespace {

// With host names a colon is an ordinary character of a name.
bool IsSeparatorOrColon(char c) { return (c == ':' && !cap::kHostNames) || IsDirSeparator(c); }

// Room for a base folder and a name of the target's sizes.
typedef ShortString<cap::kJoinedPath> PathText;

void AddComponents(PathText& acc, uint16_t rootLen, StrView s, char sep) {
  uint16_t i = 0;
  while (i < s.len) {
    while (i < s.len && IsDirSeparator(s.data[i])) ++i;
    uint16_t start = i;
    while (i < s.len && !IsDirSeparator(s.data[i])) ++i;
    StrView comp = SubView(s, start, static_cast<uint16_t>(i - start));
    if (comp.len == 0 || StrEqual(comp, Sv("."))) continue;
    if (StrEqual(comp, Sv(".."))) {
      uint16_t n = acc.Length();
      while (n > rootLen && acc.At(static_cast<uint16_t>(n - 1)) != sep) --n;
      if (n > rootLen) --n;  // the separator in front of the dropped part
      acc.Ref().SetLen(n);
      continue;
    }
    acc.AppendChar(sep);
    acc.Append(comp);
  }
}

}  // namespace

bool NormalizePath(StrView root, StrView base, StrView name, char sep, bool upper, StrRef out) {
  ZODADUDI_SCRATCH PathText acc;
  acc.Assign(root);
  uint16_t rootLen = acc.Length();
  if (name.len == 0 || !IsDirSeparator(name.data[0])) AddComponents(acc, rootLen, base, sep);
  AddComponents(acc, rootLen, name, sep);
  if (acc.Length() == rootLen) acc.AppendChar(sep);
  if (upper) {
    for (uint16_t i = 0; i < acc.Length(); ++i) acc.chars[i] = UpCase(acc.chars[i]);
  }
  return StrAssign(out, acc.View());
}

bool DosExpandPath(StrView name, char currentDrive, CurrentDirOfDrive currentDir, StrRef out) {
  char drive = UpCase(currentDrive);
  if (name.len >= 2 && name.data[1] == ':') {
    drive = UpCase(name.data[0]);
    name = SubView(name, 2, static_cast<uint16_t>(name.len - 2));
  }
  char root[2] = {drive, ':'};
  ShortString<255> cwd;
  currentDir(drive, cwd.Ref());
  return NormalizePath(StrView{root, 2}, cwd.View(), name, '\\', true, out);
}

bool SplitPath(StrView path, StrRef dir, StrRef name, StrRef ext) {
  uint16_t restStart = 0;
  for (uint16_t i = 0; i < path.len; ++i)
    if (IsSeparatorOrColon(path.data[i])) restStart = static_cast<uint16_t>(i + 1);
  bool whole = StrAssign(dir, SubView(path, 0, restStart));
  StrView rest = SubView(path, restStart, static_cast<uint16_t>(path.len - restStart));
  uint16_t dot;
  if (cap::kHostNames) {
    // The last dot; one that leads the name is part of it.
    dot = StrFindLastChar(rest, '.');
    if (dot == 0) dot = kNotFound;
  } else {
    dot = StrFindChar(rest, '.');
  }
  uint16_t nameLen = dot == kNotFound ? rest.len : dot;
  whole = StrAssign(name, SubView(rest, 0, nameLen)) && whole;
  return StrAssign(ext, SubView(rest, nameLen, static_cast<uint16_t>(rest.len - nameLen))) && whole;
}

namespace {

// The name as DOS stores it: in each part at most 8 characters before the
// first dot and 3 after it, upper case. Gives the length written to out,
// which has room for the name.
uint16_t ShortForm(StrView name, char* out) {
  uint16_t n = 0;
  uint8_t room = 8;
  bool dot = false;
  for (uint16_t i = 0; i < name.len; ++i) {
    char c = name.data[i];
    if (IsSeparatorOrColon(c)) {
      room = 8;
      dot = false;
    } else if (c == '.' && !dot) {
      room = 3;
      dot = true;
    } else if (room == 0) {
      continue;
    } else {
      --room;
    }
    out[n++] = UpCase(c);
  }
  return n;
}

}  // namespace

bool SameFileName(StrView a, StrView b) {
  if (cap::kHostNames) return StrEqual(a, b);
  char shortA[cap::kFileName], shortB[cap::kFileName];
  a = SubView(a, 0, cap::kFileName);
  b = SubView(b, 0, cap::kFileName);
  return StrEqual(StrView{shortA, ShortForm(a, shortA)}, StrView{shortB, ShortForm(b, shortB)});
}
