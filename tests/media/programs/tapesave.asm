; Writes the file whose header the test put at TS_HEADER (its data at the
; load address the header names) onto the tape with the sample writer's
; routines (samples/tapeloader/tape_saver.asm), the copies the test put at
; TS_COPIES; the result (0 written, 1 write-protected) at 0F8Fh, then halts.
TS_HEADER:  equ 0F00h
TS_VARS:    equ 0F90h
        org 0
        di
        ld sp,0F00h
        call ts_save
        ld (0F8Fh),a
        halt
        include "tape_saver.asm"
