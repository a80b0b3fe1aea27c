# HOOK.COM [W|R|C]: stays resident (function 31h) and hooks int 21h. With W
# it raises int 23h, as DOS does on a Ctrl-C, at the first write of 16 KB or
# more; with R at the first such read; with C it raises int 24h, as DOS does
# on a disk error, at the first such write, and fails the write with error
# 83 when the handler answers "fail". It fires only where the running
# program owns the vector (the vector's segment is its PSP), once. Without
# a letter it only stays resident.
    .code16
    .text
    .globl DosMain
DosMain:
    mov $0x81, %si
1:
    lodsb
    cmp $0x20, %al
    je 1b
    andb $0xdf, %al
    mov (%si), %ah
    cmp $0x20, %ah
    je 2f
    cmp $0x0d, %ah
    jne 3f
2:
    cmp $0x57, %al  # W
    je 4f
    cmp $0x52, %al  # R
    je 4f
    cmp $0x43, %al  # C
    jne 3f
4:
    mov %al, mode
3:
    mov $0x3521, %ax
    int $0x21
    mov %bx, old21
    mov %es, old21 + 2
    mov %cs, %ax
    mov %ax, %es
    mov $0x2521, %ax
    mov $hook, %dx
    int $0x21
    mov $0x3100, %ax
    mov $__stack_paragraphs, %dx
    int $0x21

hook:
    cmpb $0, %cs:mode
    je chain
    cmp $0x4000, %cx
    jb chain
    cmp $0x3f, %ah
    je 1f
    cmp $0x40, %ah
    jne chain
    cmpb $0x52, %cs:mode  # R
    je chain
    jmp 2f
1:
    cmpb $0x52, %cs:mode  # R
    jne chain
2:
    push %ax
    push %bx
    push %dx
    push %es
    mov $0x6200, %ax
    int $0x21
    mov %bx, %dx
    mov $0x3523, %ax
    cmpb $0x43, %cs:mode  # C
    jne 3f
    mov $0x3524, %ax
3:
    int $0x21
    mov %es, %bx
    cmp %bx, %dx
    pop %es
    pop %dx
    pop %bx
    pop %ax
    jne chain
    cmpb $0x43, %cs:mode  # C
    movb $0, %cs:mode
    je critical
    int $0x23
    jmp chain
critical:
    push %ax
    push %di
    mov $0x3900, %ax  # a write; fail, retry and ignore allowed
    xor %di, %di
    int $0x24
    cmp $3, %al
    pop %di
    pop %ax
    jne chain
    push %bp
    mov %sp, %bp
    orw $1, 6(%bp)
    pop %bp
    mov $83, %ax
    iret
chain:
    ljmp *%cs:old21

mode:
    .byte 0
old21:
    .long 0
