; Text screen helpers of the sample programs (MZ-2000, 40 columns).
;  sc_init   maps text memory at D000h with 40 columns and clears the screen
;  sc_print  prints the text at HL (ended by 0 or 0Dh) at DE

PIO_A:      equ 0E8h
E8_NONE:    equ 10h
E8_TEXT40:  equ 0D0h            ; text memory at D000h, 40 columns; bit 4: one key row
TEXT:       equ 0D000h

sc_init:
        ld a,E8_NONE            ; a change of bits 7-6 is what maps memory
        out (PIO_A),a
        ld a,E8_TEXT40
        out (PIO_A),a
        ld hl,TEXT
        ld de,TEXT+1
        ld bc,999
        ld (hl),' '
        ldir
        ret

sc_print:
        ld a,(hl)
        or a
        ret z
        cp 0Dh
        ret z
        ld (de),a
        inc hl
        inc de
        jr sc_print
