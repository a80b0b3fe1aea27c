#include "platform/dos_path.h"

#include "platform/platform.h"

namespace {

bool IsSeparatorOrColon(char c) { return c == ':' || IsDirSeparator(c); }

void AddComponents(ShortString<255>& acc, uint16_t rootLen, StrView s, char sep) {
  uint16_t i = 0;
  while (i < s.len) {
    while (i < s.len && IsDirSeparator(s.data[i])) ++i;
    uint16_t start = i;
    while (i < s.len && !IsDirSeparator(s.data[i])) ++i;
    StrView comp = SubView(s, start, static_cast<uint16_t>(i - start));
    if (comp.len == 0 || StrEqual(comp, Sv("."))) continue;
    if (StrEqual(comp, Sv(".."))) {
      uint16_t n = acc.Length();
      while (n > rootLen && acc.At(static_cast<uint8_t>(n - 1)) != sep) --n;
      if (n > rootLen) --n;  // the separator in front of the dropped part
      acc.len = static_cast<uint8_t>(n);
      continue;
    }
    acc.AppendChar(sep);
    acc.Append(comp);
  }
}

}  // namespace

void NormalizePath(StrView root, StrView base, StrView name, char sep, bool upper, StrRef out) {
  ShortString<255> acc;
  acc.Assign(root);
  uint16_t rootLen = acc.Length();
  if (name.len == 0 || !IsDirSeparator(name.data[0])) AddComponents(acc, rootLen, base, sep);
  AddComponents(acc, rootLen, name, sep);
  if (acc.Length() == rootLen) acc.AppendChar(sep);
  if (upper) {
    for (uint8_t i = 0; i < acc.Length(); ++i) acc.chars[i] = UpCase(acc.chars[i]);
  }
  StrAssign(out, acc.View());
}

void DosExpandPath(StrView name, char currentDrive, CurrentDirOfDrive currentDir, StrRef out) {
  char drive = UpCase(currentDrive);
  if (name.len >= 2 && name.data[1] == ':') {
    drive = UpCase(name.data[0]);
    name = SubView(name, 2, static_cast<uint16_t>(name.len - 2));
  }
  char root[2] = {drive, ':'};
  ShortString<255> cwd;
  currentDir(drive, cwd.Ref());
  NormalizePath(StrView{root, 2}, cwd.View(), name, '\\', true, out);
}

void SplitPath(StrView path, StrRef dir, StrRef name, StrRef ext) {
  uint16_t restStart = 0;
  for (uint16_t i = 0; i < path.len; ++i)
    if (IsSeparatorOrColon(path.data[i])) restStart = static_cast<uint16_t>(i + 1);
  StrAssign(dir, SubView(path, 0, restStart));
  StrView rest = SubView(path, restStart, static_cast<uint16_t>(path.len - restStart));
  int16_t dot = StrFindChar(rest, '.');
  uint16_t nameLen = dot < 0 ? rest.len : static_cast<uint16_t>(dot);
  StrAssign(name, SubView(rest, 0, nameLen));
  StrAssign(ext, SubView(rest, nameLen, static_cast<uint16_t>(rest.len - nameLen)));
}
