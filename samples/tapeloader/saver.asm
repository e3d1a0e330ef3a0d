; A boot program that saves a file to tape the way the machine's own save
; routines do (tape_saver.asm): it waits for a cassette, writes the file
; "SAVED" (a line of text, loaded at 3000h) with both copies of each block,
; and says how it went.
;
; Build: z80asm -I samples/tapeloader -o saver.bin saver.asm; mkdisk wraps it.

PIO_A:      equ 0E8h
E8_NONE:    equ 10h
E8_TEXT40:  equ 0D0h            ; text memory at D000h, 40 columns
TEXT:       equ 0D000h
TS_HEADER:  equ 7E00h
TS_VARS:    equ 7E80h
SAVED_AT:   equ 3000h

        org 0
        di
        ld sp,7E00h
        ld a,E8_NONE
        out (PIO_A),a
        ld a,E8_TEXT40
        out (PIO_A),a
        ld hl,TEXT
        ld de,TEXT+1
        ld bc,999
        ld (hl),' '
        ldir
        ld hl,saving
        ld de,TEXT
        call print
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
        call print
stop:   halt
        jr stop

; Prints the text at HL (ended by 0) at DE.
print:  ld a,(hl)
        or a
        ret z
        ld (de),a
        inc hl
        inc de
        jr print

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

        include "tape_saver.asm"
