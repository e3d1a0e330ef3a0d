; The program of the MZ-80B snapshot fixture, loaded from its Intel HEX file
; at 0000h and run with --mode 80b: 80-column text, a pattern in each of the two
; graphics planes with both shown, the interval timer's counters 0 and 1
; loaded, then a loop that counts and shows its count in hexadecimal, so that
; the memory and the screen at the end of a run depend on every T-state run.
;   z80asm -o mz80b_screen.bin mz80b_screen.asm
;   objcopy -I binary -O ihex mz80b_screen.bin mz80b_screen.hex

PIO_A:      equ 0E8h
E8_VRAM80:  equ 0A0h            ; text at D000h, the plane at E000h; 80 columns
DISPLAY:    equ 0F4h            ; bit 0 plane written, bits 1-2 planes shown
TIMER0:     equ 0E4h
TIMER1:     equ 0E5h
TEXT:       equ 0D000h
PLANE:      equ 0E000h
COUNT_AT:   equ TEXT+80*12+58

        org 0
        di
        ld sp,0C000h
        ld a,34h                ; counter 0: 1234h, low byte first
        out (TIMER0),a
        ld a,12h
        out (TIMER0),a
        ld a,0E8h               ; counter 1: 03E8h
        out (TIMER1),a
        ld a,03h
        out (TIMER1),a
        ld a,E8_VRAM80
        out (PIO_A),a

        ld hl,TEXT              ; clear the 25 rows of 80 columns
        ld de,TEXT+1
        ld bc,2000-1
        ld (hl),' '
        ldir
        ld hl,title
        ld de,TEXT+80*2+20
        call print
        ld hl,subtitle
        ld de,TEXT+80*4+20
        call print
        ld hl,label
        ld de,TEXT+80*12+20
        call print

        xor a                   ; plane 1: diagonal lines
        call select_plane
        ld d,80h
        call fill_plane
        ld a,01h                ; plane 2: bands of 16 rows
        call select_plane
        ld d,0
        call fill_plane
        ld a,06h                ; both planes shown
        out (DISPLAY),a

        ld hl,0
count:  inc hl
        ld (counter),hl
        ld de,COUNT_AT
        ld a,h
        call hex_byte
        ld a,l
        call hex_byte
        jr count

; The plane at PLANE, 200 rows of 40 bytes. D = 80h: each row's bytes hold
; D rotated once more than the row above; D = 0: rows alternate in bands of
; 16 between 00h and 0AAh.
fill_plane:
        ld hl,PLANE
        ld c,200
fp_row: ld b,40
        ld a,d
        or a
        jr nz,fp_byte
        ld a,c
        and 10h
        jr z,fp_byte
        ld a,0AAh
fp_byte:
        ld (hl),a
        inc hl
        djnz fp_byte
        rrc d
        dec c
        jr nz,fp_row
        ret

; Selects the plane written (A = 0 or 1), then maps the memory window again so
; that the plane is reached at PLANE whether or not the selection alone
; switches the window.
select_plane:
        out (DISPLAY),a
        ld a,20h                ; window off, 80 columns
        out (PIO_A),a
        ld a,E8_VRAM80
        out (PIO_A),a
        ret

; Prints the text at HL (ended by 0) at DE.
print:  ld a,(hl)
        or a
        ret z
        ld (de),a
        inc hl
        inc de
        jr print

; Writes A as two hexadecimal digits at DE, DE moved past them.
hex_byte:
        push af
        rrca
        rrca
        rrca
        rrca
        call hex_digit
        pop af
hex_digit:
        and 0Fh
        add a,'0'
        cp '9'+1
        jr c,hd_store
        add a,'A'-'9'-1
hd_store:
        ld (de),a
        inc de
        ret

title:      db "VEXO-TRUN SNAPSHOT FIXTURE",0
subtitle:   db "MZ-80B MODE, 80 COLUMNS, GRAPHICS PLANES 1 AND 2",0
label:      db "THE LOOP HAS COUNTED TO",0
counter:    dw 0
