# Start-up of a .COM program built with g++ -m16: segments, stack, the image
# moved into place, a zeroed bss, then the C++ entry DosMain. Also the break
# and critical-error handlers and the EXEC call, which must survive DOS
# losing the registers.
    .code16
    .section .startup, "ax"
    .globl _start
_start:
    cld
    mov %cs, %ax
    mov %ax, %ds
    mov %ax, %es
    mov %ax, %ss
    movl $__stack_top, %esp
    # The file holds the image right behind the resident code; the resident
    # data lies in between in memory. Move it up, from the end down.
    mov $__image_load_end, %si
    mov $__image_end, %di
    cmp %si, %di
    je 1f
    mov %si, %cx
    sub $__image_load_start, %cx
    dec %si
    dec %di
    std
    rep movsb
    cld
1:
    mov $__resident_bss_start, %di
    mov $__resident_end, %cx
    call zero
    mov $__bss_start, %di
    mov $__bss_end, %cx
    call zero
    calll DosMain
    mov $0x4cff, %ax
    int $0x21

# Zeroes the bytes from DI up to CX.
zero:
    sub %di, %cx
    xor %al, %al
    rep stosb
    ret

    .text
# int 23h: Ctrl-C or Ctrl-Break ends the program at once with exit code 255.
    .globl DosBreakHandler
DosBreakHandler:
    mov $0x4cff, %ax
    int $0x21

# int 24h: a critical disk error fails the call without asking the user.
    .globl DosCriticalHandler
DosCriticalHandler:
    mov $3, %al
    iret

# uint16_t DosExec(const char* program, ExecBlock* block), cdecl with 32-bit
# stack slots as g++ -m16 calls it.
    .globl DosExec
DosExec:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl %ebp
    movl 8(%ebp), %edx
    movl 12(%ebp), %ebx
    movl %esp, %cs:saved_esp
    mov $0x4b00, %ax
    int $0x21
    mov %cs, %bx
    mov %bx, %ss
    movl %cs:saved_esp, %esp
    mov %bx, %ds
    mov %bx, %es
    jc 1f
    xor %ax, %ax
1:
    cld
    popl %ebp
    popl %edi
    popl %esi
    popl %ebx
    movzwl %ax, %eax
    popl %ebp
    retl

saved_esp:
    .long 0
