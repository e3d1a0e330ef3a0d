; A boot program that saves a file to tape the way the machine's own save
; routines do (tape_saver.asm): it waits for a cassette, writes the file
; "SAVED" (a line of text, loaded at 3000h) with both copies of each block,
; and says how it went.
;
; Build: z80asm -I samples/tapeloader -o saver.bin saver.asm; mkdisk wraps it.

TS_HEADER:  equ 7E00h
TS_VARS:    equ 7E80h
SAVED_AT:   equ 3000h

        org 0
        di
        ld sp,7E00h
        call sc_init
        ld hl,saving
        ld de,TEXT
        call sc_print
        ld hl,header            ; the header and the text where the writer takes them
        ld de,TS_HEADER
        ld bc,128
        ldir
        ld hl,text
        ld de,SAVED_AT
        ld bc,text_end-text
        ldir
        ld a,2
        ld (TS_COPIES),a
        call ts_save
        ld hl,done
        or a
        jr z,report
        ld hl,protected
report: ld de,TEXT+40
        call sc_print
stop:   halt
        jr stop

saving:    db "SAVING TO TAPE",0
done:      db "SAVED",0
protected: db "WRITE PROTECT",0

header: db 01h                  ; attribute
        db "SAVED",0Dh
        ds 17-6
        dw text_end-text        ; size
        dw SAVED_AT             ; load address
        dw 0                    ; execution address
        ds 128-24
text:   db "THIS FILE WAS SAVED BY THE MACHINE"
text_end:

        include "screen.asm"
        include "tape_saver.asm"
