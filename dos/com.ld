/* A .COM program: one segment, loaded at offset 100h behind the PSP. */
OUTPUT_FORMAT(binary)
ENTRY(_start)
SECTIONS {
  . = 0x100;
  .text : { KEEP(*(.startup)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.*) *(COMMON) __bss_end = .; }
  /* A 4 KB stack behind the globals; DOS keeps no more than this for us. */
  __stack_top = ALIGN(__bss_end, 16) + 4096;
  ASSERT(__stack_top <= 0xFFF0, "the program does not fit in one segment")
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.init_array*) *(.ctors*) }
}
