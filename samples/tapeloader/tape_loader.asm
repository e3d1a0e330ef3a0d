; Cassette loader for the MZ-2000, written the way the machine's own loaders
; read the tape through the 8255:
;  - a bit cell starts with the 0-to-1 edge of port B bit 6; about 950
;    T-states later (at 4 MHz) the level is sampled: still 1 is a long cell
;    (a 1 bit), 0 a short one (a 0 bit);
;  - a file is a header block behind a tape mark of exactly 40 long and 40
;    short cells and one long cell, and a data block behind a mark of 20 and
;    20 and one long; each byte is a long start cell and 8 bits, most
;    significant first; each block ends with its count of 1 bits (16 bits,
;    high byte first);
;  - the motor is started with port A bit 2 low and stopped with bit 3 low,
;    and stopped between the header and the data, as the machine's loaders do.
;
; tl_load reads one file: the header to TL_HEADER, the data to the load
; address the header gives. It returns A (and TL_STATUS) = 0 when both blocks
; passed their checksums, 1 when the header failed, 2 when the data failed.
; Before it starts the motor it waits for a tape in the deck (port B bit 5 = 0).
;
; The including program defines TL_HEADER (128 bytes) and TL_VARS (1 byte).

TL_PPI_B:   equ 0E1h
TL_DELAY:   equ 70              ; DJNZ turns: about 950 T-states from the edge to the sample
TL_GAP:     equ 100             ; short cells that must come before a tape mark

TL_STATUS:  equ TL_VARS         ; result of the last tl_load

tl_load:
tl_wait_tape:
        in a,(TL_PPI_B)
        bit 5,a
        jr nz,tl_wait_tape      ; no cassette yet
        call tape_motor_on
        ld c,40
        call tl_mark
        ld hl,TL_HEADER
        ld de,128
        call tl_block
        call tape_motor_off
        ld a,1
        jr nz,tl_done
        call tape_motor_on
        ld c,20
        call tl_mark
        ld hl,(TL_HEADER+14h)   ; load address
        ld de,(TL_HEADER+12h)   ; size
        call tl_block
        call tape_motor_off
        ld a,2
        jr nz,tl_done
        xor a
tl_done:
        ld (TL_STATUS),a
        ret

; Waits for the 0-to-1 edge of bit 6 that opens a cell.
tl_edge:
        in a,(TL_PPI_B)
        bit 6,a
        jr nz,tl_edge           ; still in the 1 half
tl_edge0:
        in a,(TL_PPI_B)
        bit 6,a
        jr z,tl_edge0
        ret

; Reads one cell: carry set for a long one.
tl_bit:
        call tl_edge
        ld b,TL_DELAY
tl_bit_wait:
        djnz tl_bit_wait
        in a,(TL_PPI_B)
        and 40h
        add a,0C0h              ; carry when bit 6 is still 1
        ret

; Finds a tape mark of exactly C long and C short cells and one long cell,
; behind at least TL_GAP short cells.
tl_mark:
tl_mark_gap:
        ld d,TL_GAP
tl_mark_gap1:
        call tl_bit
        jr c,tl_mark_gap
        dec d
        jr nz,tl_mark_gap1
tl_mark_first:
        call tl_bit
        jr nc,tl_mark_first     ; the gap goes on
        ld d,1
tl_mark_long:
        call tl_bit
        jr nc,tl_mark_shorts
        inc d
        jr tl_mark_long
tl_mark_shorts:
        ld a,d
        cp c
        jr nz,tl_mark_gap       ; not this mark
        ld d,c
        dec d                   ; one short cell already read
tl_mark_short:
        call tl_bit
        jr c,tl_mark_gap
        dec d
        jr nz,tl_mark_short
        call tl_bit             ; the long cell behind the mark
        jr nc,tl_mark_gap
        ret

; Reads a byte into A: the start cell, then 8 bits, counting the 1 bits
; into IX. Short: the next start cell's edge comes about 300 T-states after
; the last bit's sample on a fast tape.
tl_byte:
        call tl_bit             ; start cell
        ld d,8
tl_byte_bit:
        call tl_bit
        jr nc,tl_byte_shift
        inc ix                  ; a 1 (INC IX leaves the carry alone)
tl_byte_shift:
        rl c
        dec d
        jr nz,tl_byte_bit
        ld a,c
        ret

; Reads DE bytes to HL and the block's checksum; Z when it matches. The
; count of bytes left is kept in DE' (EXX), the 1 bits in IX.
tl_block:
        push de
        exx
        pop de
        exx
        ld ix,0
tl_block_byte:
        exx
        ld a,d
        or e
        dec de
        exx
        jr z,tl_block_sum
        call tl_byte
        ld (hl),a
        inc hl
        jr tl_block_byte
tl_block_sum:
        push ix
        call tl_byte
        ld h,a
        call tl_byte
        ld l,a
        pop de
        or a
        sbc hl,de
        ret

        include "tape_motor.asm"
