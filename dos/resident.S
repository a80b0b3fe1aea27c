# ZODADUDI's resident part: what stays in memory while a child runs with the
# rest of the program swapped out. The linker script puts it first, right
# behind the start-up code, below everything it swaps out; it uses nothing
# of that: its code, data and stack all lie here.
    .code16
    .section .resident, "ax"

# uint16_t SwapAndExec(): runs SwapProgram with SwapExecBlock as DosExec
# does, having written the memory above the resident part to the swap file
# SwapName and shrunk the block to the resident part; when the child has
# ended, grows the block back, reads the memory back and deletes the file.
# Where the file cannot be made or written, the child runs unswapped. The
# caller fills in the names, the tail, the FCB and the EXEC block.
    .globl SwapAndExec
SwapAndExec:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl %esp, swap_c_esp
    movl $swap_stack_top, %esp
    movw $-1, swap_handle
    movb $0, swap_made
    movb $0, swap_out
    call take_vectors
    # A new file, never one that is there: the name's last letter counts on
    # up to Z while names are taken.
1:
    mov $0x5b00, %ax
    xor %cx, %cx
    mov $SwapName, %dx
    int $0x21
    jnc 2f
    cmp $80, %ax
    jne run
    mov SwapNameLast, %bx
    incb (%bx)
    cmpb $0x5a, (%bx)  # Z
    jbe 1b
    jmp run
2:
    mov %ax, swap_handle
    movb $1, swap_made
    mov %ax, %bx
    mov $0x4000, %ax
    mov $__swapped_size, %cx
    mov $__resident_end, %dx
    int $0x21
    jc unswapped
    cmp %cx, %ax
    jne unswapped
    mov swap_handle, %bx
    mov $0x3e00, %ax
    int $0x21
    movw $-1, swap_handle
    jc unswapped
    mov $0x4a00, %ax
    mov $__resident_paragraphs, %bx
    int $0x21
    jc unswapped
    movb $1, swap_out
    jmp run
unswapped:
    call remove_swap
run:
    call give_back_vectors
    mov %sp, swap_sp
    mov $SwapProgram, %dx
    mov $SwapExecBlock, %bx
    mov $0x4b00, %ax
    int $0x21
    mov %cs, %bx
    mov %bx, %ss
    mov %cs:swap_sp, %sp
    mov %bx, %ds
    mov %bx, %es
    cld
    jc 1f
    xor %ax, %ax
1:
    mov %ax, swap_result
    cmpb $0, swap_out
    je 2f
    call take_vectors
    mov $0x4a00, %ax
    mov $__stack_paragraphs, %bx
    int $0x21
    jc lost
    mov $0x3d00, %ax
    mov $SwapName, %dx
    int $0x21
    jc lost
    mov %ax, swap_handle
    mov %ax, %bx
    mov $0x3f00, %ax
    mov $__swapped_size, %cx
    mov $__resident_end, %dx
    int $0x21
    jc lost
    cmp %cx, %ax
    jne lost
    call remove_swap
    call give_back_vectors
2:
    movl swap_c_esp, %esp
    movzwl swap_result, %eax
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl

# The program cannot come back: the message, no swap file, no macro source,
# no stale macro file, exit code 129.
lost:
    mov $0x4000, %ax
    mov $1, %bx
    mov $lost_text_end - lost_text, %cx
    mov $lost_text, %dx
    int $0x21
    call remove_swap
    cmpb $0, SwapMacros
    je 1f
    mov $0x4100, %ax
    mov $SwapMacroSource, %dx
    int $0x21
    # The macro file emptied where there is one; none is made.
    mov $0x3d00, %ax
    mov $SwapMacroFile, %dx
    int $0x21
    jc 1f
    call close_ax
    mov $0x3c00, %ax
    xor %cx, %cx
    mov $SwapMacroFile, %dx
    int $0x21
    jc 1f
    call close_ax
1:
    mov $0x4c81, %ax
    int $0x21

close_ax:
    mov %ax, %bx
    mov $0x3e00, %ax
    int $0x21
    ret

# Closes the swap file if it is open and deletes it if it was made.
remove_swap:
    mov swap_handle, %bx
    cmp $-1, %bx
    je 1f
    mov $0x3e00, %ax
    int $0x21
    movw $-1, swap_handle
1:
    cmpb $0, swap_made
    je 2f
    mov $0x4100, %ax
    mov $SwapName, %dx
    int $0x21
    movb $0, swap_made
2:
    ret

# Int 23h and 24h are the resident part's while it writes the memory out
# and reads it back, and the ones found again while the child runs.
take_vectors:
    mov $0x3523, %ax
    int $0x21
    mov %bx, old_break
    mov %es, old_break + 2
    mov $0x3524, %ax
    int $0x21
    mov %bx, old_critical
    mov %es, old_critical + 2
    mov %cs, %ax
    mov %ax, %es
    mov $0x2523, %ax
    mov $swap_break, %dx
    int $0x21
    mov $0x2524, %ax
    mov $swap_critical, %dx
    int $0x21
    ret

give_back_vectors:
    push %ds
    lds old_break, %dx
    mov $0x2523, %ax
    int $0x21
    pop %ds
    push %ds
    lds old_critical, %dx
    mov $0x2524, %ax
    int $0x21
    pop %ds
    ret

# A break while the memory goes out or comes back: no swap file, exit 255.
swap_break:
    mov %cs, %ax
    mov %ax, %ds
    call remove_swap
    mov $0x4cff, %ax
    int $0x21

# A critical disk error fails the call: the swap file cannot be written, or
# the memory cannot come back.
swap_critical:
    mov $3, %al
    iret

lost_text:
    .ascii "ZODADUDI Error:  Cannot get the program back from the swap file\r\n\007"
lost_text_end:

    .section .resident_bss, "aw", @nobits
# Filled in by the platform before SwapAndExec, NUL-terminated names.
    .globl SwapProgram, SwapTail, SwapFcb, SwapExecBlock
    .globl SwapName, SwapNameLast, SwapMacroSource, SwapMacroFile, SwapMacros
SwapProgram:     .space 80
SwapTail:        .space 128
SwapFcb:         .space 16
SwapExecBlock:   .space 14
SwapName:        .space 80
SwapMacroSource: .space 80
SwapMacroFile:   .space 80
SwapNameLast:    .space 2   # the offset of the name's last letter
SwapMacros:      .space 1   # nonzero: the macro files are the run's
swap_made:       .space 1
swap_out:        .space 1
                 .space 1
swap_handle:     .space 2
swap_result:     .space 2
swap_sp:         .space 2
old_break:       .space 4
old_critical:    .space 4
swap_c_esp:      .space 4
# DOS keeps the registers of an EXEC here; interrupts need room too.
                 .space 512
swap_stack_top:
