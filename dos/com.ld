/* A .COM program: one segment, loaded at offset 100h behind the PSP. */
OUTPUT_FORMAT(binary)
ENTRY(_start)
SECTIONS {
  . = 0x100;
  /* First the start-up code and the part of ZODADUDI that stays in memory
     while a child runs with the rest swapped out: its code, then its data.
     The data takes no room in the file: the rest of the image is stored
     right behind the code, and the start-up code moves it up into place. */
  .startup : { KEEP(*(.startup)) *(.resident) }
  .resident_bss (NOLOAD) : { __resident_bss_start = .; *(.resident_bss) }
  . = ALIGN(16);
  __resident_end = .;
  __resident_paragraphs = __resident_end >> 4;
  __image_shift = __resident_end - (LOADADDR(.startup) + SIZEOF(.startup));
  .text __resident_end : AT(__resident_end - __image_shift) { *(.text .text.*) }
  .rodata : AT(ADDR(.rodata) - __image_shift) { *(.rodata .rodata.*) }
  .data : AT(ADDR(.data) - __image_shift) { *(.data .data.*) }
  __image_end = .;
  __image_load_start = LOADADDR(.text);
  __image_load_end = LOADADDR(.data) + SIZEOF(.data);
  .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.*) *(COMMON) __bss_end = .; }
  /* A 4 KB stack behind the globals; DOS keeps no more than this for us. */
  __stack_top = ALIGN(__bss_end, 16) + 4096;
  __stack_paragraphs = __stack_top >> 4;
  __swapped_size = __stack_top - __resident_end;
  ASSERT(__stack_top <= 0xFFF0, "the program does not fit in one segment")
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.init_array*) *(.ctors*) }
}
