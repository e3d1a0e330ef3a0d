; Cassette writer for the MZ-2000, written the way the machine's own save
; routines drive the 8255:
;  - before writing, port B is read twice: bit 5 = 0 means a cassette is in
;    the deck (else it waits, as "Set Tape" does), bit 4 = 0 that it may be
;    written on (else it gives up, as "Write protect" does);
;  - port C bit 6 = 0 selects recording, before the motor starts, and goes
;    back to 1 before the final stop;
;  - port C bit 7 is the write signal, set and cleared with bit set/reset
;    commands to port E3 (0Fh sets it, 0Eh clears it): each cell is 1 for its
;    first half and 0 for its second, about 667 + 663 T-states for a short
;    cell (a 0 bit) and 1332 + 1320 for a long one (a 1 bit) at 4 MHz;
;  - the layout: gap of 10000 short, tape mark of 40 long + 40 short + 1
;    long, header and checksum, 1 long, 256 short, copy, 1 long; the motor
;    stops and starts; gap of 11000 short, 20 long + 20 short + 1 long, data
;    and checksum, 1 long, 256 short, copy, 1 long. With one copy (as some
;    monitors write) the gap and the copy are left out.
;
; ts_save writes the header at TS_HEADER and the data at the load address
; it names, each block (TS_COPIES) times; A = 0 when written, 1 when the tape
; is write-protected. The including program defines TS_HEADER (128 bytes)
; and TS_VARS (5 bytes), and puts 1 or 2 at TS_COPIES.

TS_PPI_B:       equ 0E1h
TS_PPI_CTRL:    equ 0E3h
TS_SHORT_HIGH:  equ 50          ; DJNZ turns of each half
TS_SHORT_LOW:   equ 45
TS_LONG_HIGH:   equ 101
TS_LONG_LOW:    equ 95

TS_ADDRESS:     equ TS_VARS     ; the block being written
TS_LENGTH:      equ TS_VARS+2
TS_COPIES:      equ TS_VARS+4   ; copies of each block: 1 or 2 (set by the caller)
TS_LEFT:        equ TS_VARS+5   ; copies still to write

ts_save:
        in a,(TS_PPI_B)
        bit 5,a
        jr nz,ts_save           ; no cassette: wait for one
        in a,(TS_PPI_B)
        bit 4,a
        ld a,1
        ret nz                  ; write-protected
        ld a,0Ch                ; port C bit 6 = 0: record
        out (TS_PPI_CTRL),a
        call tape_motor_on
        ld de,10000
        call ts_shorts
        ld de,40
        call ts_longs
        ld de,40
        call ts_shorts
        ld de,1
        call ts_longs
        ld hl,TS_HEADER
        ld de,128
        call ts_block
        call tape_motor_off
        call tape_motor_on
        ld de,11000
        call ts_shorts
        ld de,20
        call ts_longs
        ld de,20
        call ts_shorts
        ld de,1
        call ts_longs
        ld hl,(TS_HEADER+14h)   ; load address
        ld de,(TS_HEADER+12h)   ; size
        call ts_block
        ld a,0Dh                ; port C bit 6 = 1 before the stop
        out (TS_PPI_CTRL),a
        call tape_motor_off
        xor a
        ret

; One cell: long when the carry is set. The flags survive both waits.
ts_cell:
        ld a,0Fh
        out (TS_PPI_CTRL),a     ; bit 7 = 1
        ld b,TS_SHORT_HIGH
        jr nc,ts_cell_high
        ld b,TS_LONG_HIGH
ts_cell_high:
        djnz ts_cell_high
        ld a,0Eh
        out (TS_PPI_CTRL),a     ; bit 7 = 0
        ld b,TS_SHORT_LOW
        jr nc,ts_cell_low
        ld b,TS_LONG_LOW
ts_cell_low:
        djnz ts_cell_low
        ret

; DE short or long cells.
ts_shorts:
        or a
        call ts_cell
        dec de
        ld a,d
        or e
        jr nz,ts_shorts
        ret

ts_longs:
        scf
        call ts_cell
        dec de
        ld a,d
        or e
        jr nz,ts_longs
        ret

; A byte: a long start cell, then 8 bits, most significant first; the 1 bits
; are counted into IX. HL and DE are kept.
ts_byte:
        push de
        ld c,a
        scf
        call ts_cell
        ld d,8
ts_byte_bit:
        rl c
        jr nc,ts_byte_cell
        inc ix                  ; INC IX leaves the carry alone
ts_byte_cell:
        call ts_cell
        dec d
        jr nz,ts_byte_bit
        pop de
        ret

; DE bytes from HL, with their checksum and a long cell, (TS_COPIES) times,
; 256 short cells before each copy.
ts_block:
        ld (TS_ADDRESS),hl
        ld (TS_LENGTH),de
        ld a,(TS_COPIES)
        ld (TS_LEFT),a
ts_block_copy:
        ld hl,(TS_ADDRESS)
        ld de,(TS_LENGTH)
        ld ix,0
ts_block_byte:
        ld a,d
        or e
        jr z,ts_block_sum
        ld a,(hl)
        call ts_byte
        inc hl
        dec de
        jr ts_block_byte
ts_block_sum:
        push ix
        pop hl                  ; the count of 1 bits, high byte first
        ld a,h
        call ts_byte
        ld a,l
        call ts_byte
        ld de,1
        call ts_longs
        ld a,(TS_LEFT)
        dec a
        ld (TS_LEFT),a
        ret z
        ld de,256
        call ts_shorts
        jr ts_block_copy

        include "tape_motor.asm"
