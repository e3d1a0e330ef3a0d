; A boot program with its own cassette loader: started from the first file
; of a tape, it reads the next file through the tape port and shows that
; file's name and its data as text.
;
; Build: z80asm -I samples/tapeloader -o loader.bin loader.asm; mkdisk wraps it.

PIO_A:      equ 0E8h
E8_NONE:    equ 10h
E8_TEXT40:  equ 0D0h            ; text memory at D000h, 40 columns
TEXT:       equ 0D000h
TL_HEADER:  equ 7E00h
TL_VARS:    equ 7E80h

        org 0
        di
        ld sp,7E00h
        ld a,E8_NONE
        out (PIO_A),a
        ld a,E8_TEXT40
        out (PIO_A),a
        call clear
        ld hl,waiting
        ld de,TEXT
        call print
        call tl_load
        or a
        jr nz,failed
        ld hl,loaded
        ld de,TEXT+40
        call print
        ld hl,TL_HEADER+1       ; the name, ended by 0Dh
        call print
        ld hl,(TL_HEADER+14h)   ; the data, shown as it is
        ld bc,(TL_HEADER+12h)
        ld a,b
        or a
        jr nz,long
        ld a,c
        cp 80
        jr c,short
long:   ld bc,80
short:  ld de,TEXT+80
        ldir
        jr stop
failed: add a,'0'
        ld (error+14),a
        ld hl,error
        ld de,TEXT+40
        call print
stop:   halt
        jr stop

; Prints the text at HL (ended by 0 or 0Dh) at DE.
print:  ld a,(hl)
        or a
        ret z
        cp 0Dh
        ret z
        ld (de),a
        inc hl
        inc de
        jr print

clear:  ld hl,TEXT
        ld de,TEXT+1
        ld bc,999
        ld (hl),' '
        ldir
        ret

waiting: db "TAPE LOADER: READING THE NEXT FILE",0
loaded:  db "LOADED ",0
error:   db "LOAD ERROR    ",0

        include "tape_loader.asm"
