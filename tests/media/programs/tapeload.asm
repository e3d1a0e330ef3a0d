; Reads one tape file through the tape port with the sample loader's
; routines (samples/tapeloader/tape_loader.asm) and halts; the result is at
; TL_VARS (0 = both blocks passed), the header at TL_HEADER.
TL_HEADER:  equ 0F00h
TL_VARS:    equ 0F80h
        org 0
        di
        ld sp,0F00h
        call tl_load
        halt
        include "tape_loader.asm"
