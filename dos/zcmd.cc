// ZCMD.COM: a COMSPEC for DOSBox. DOSBox's shell takes /C only as a word of
// its own ("/C cmd"), while ZODADUDI passes it glued to the command line
// ("/Ccmd"), as COMMAND.COM takes it. ZCMD runs Z:\COMMAND.COM with "/C ",
// the rest of its command tail, and ends with the child's exit code.
#include "platform/dos_int.h"

extern "C" char __stack_top[];

namespace {

char g_tail[130];
char g_fcb[16];
dos::ExecBlock g_block;

}  // namespace

extern "C" void DosMain() {
  uint16_t cs = dos::CodeSegment();
  uint8_t len = dos::FarByte(cs, 0x80);
  if (len > 126) len = 126;
  // Blanks in front of /C, as a batch file passes them, are skipped.
  uint8_t from = 0;
  while (from < len && dos::FarByte(cs, static_cast<uint16_t>(0x81 + from)) == ' ') ++from;
  if (from + 2 <= len && dos::FarByte(cs, static_cast<uint16_t>(0x81 + from)) == '/' &&
      (dos::FarByte(cs, static_cast<uint16_t>(0x82 + from)) | 0x20) == 'c')
    from = static_cast<uint8_t>(from + 2);
  else
    from = 0;
  uint8_t n = 0;
  g_tail[1 + n++] = '/';
  g_tail[1 + n++] = 'C';
  g_tail[1 + n++] = ' ';
  for (uint8_t i = from; i < len && n < 126; ++i) g_tail[1 + n++] = static_cast<char>(dos::FarByte(cs, static_cast<uint16_t>(0x81 + i)));
  g_tail[0] = static_cast<char>(n);
  g_tail[1 + n] = '\r';
  for (char& c : g_fcb) c = ' ';
  g_fcb[0] = 0;
  g_block.tailOffset = dos::Near(g_tail);
  g_block.tailSegment = cs;
  g_block.fcb1Offset = g_block.fcb2Offset = dos::Near(g_fcb);
  g_block.fcb1Segment = g_block.fcb2Segment = cs;
  dos::ShrinkTo(static_cast<uint16_t>((dos::Near(__stack_top) + 15) / 16));
  static const char kShell[] = "Z:\\COMMAND.COM";
  uint16_t error = DosExec(kShell, &g_block);
  if (error != 0) dos::Exit(255);
  dos::Regs r;
  r.ax = 0x4D00;  // the child's exit code
  dos::Int21(r);
  dos::Exit(static_cast<uint8_t>(r.ax & 0xFF));
}
