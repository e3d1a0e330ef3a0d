; The cassette motor of the MZ-2000, as the machine's own routines drive it:
; port A bit 2 low starts it, bit 3 low stops it. AF is kept.

TM_PPI_A:   equ 0E0h

tape_motor_on:
        push af
        ld a,0FBh               ; port A bit 2 low: play
        out (TM_PPI_A),a
        ld a,0FFh
        out (TM_PPI_A),a
        pop af
        ret

tape_motor_off:
        push af
        ld a,0F7h               ; port A bit 3 low: stop
        out (TM_PPI_A),a
        ld a,0FFh
        out (TM_PPI_A),a
        pop af
        ret
