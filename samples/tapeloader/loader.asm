; A boot program with its own cassette loader: started from the first file
; of a tape, it reads the next file through the tape port and shows that
; file's name and its data as text.
;
; Build: z80asm -I samples/tapeloader -o loader.bin loader.asm; mkdisk wraps it.

TL_HEADER:  equ 7E00h
TL_VARS:    equ 7E80h

        org 0
        di
        ld sp,7E00h
        call sc_init
        ld hl,waiting
        ld de,TEXT
        call sc_print
        call tl_load
        or a
        jr nz,failed
        ld hl,loaded
        ld de,TEXT+40
        call sc_print
        ld hl,TL_HEADER+1       ; the name, ended by 0Dh
        call sc_print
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
        call sc_print
stop:   halt
        jr stop

waiting: db "TAPE LOADER: READING THE NEXT FILE",0
loaded:  db "LOADED ",0
error:   db "LOAD ERROR    ",0

        include "screen.asm"
        include "tape_loader.asm"
