; Programs the PIO for an IM 2 interrupt on the key at bit 0 of row 8.
        org 0
        di
        ld sp,0F000h
        ld a,80h
        ld i,a
        im 2
        ld hl,keyHandler
        ld (8040h),hl       ; vector table entry 40h
        ld a,18h
        out (0E8h),a        ; row 8
        ld a,03h
        out (0EBh),a        ; vector follows
        ld a,40h
        out (0EBh),a        ; vector 40h
        ld a,97h
        out (0EBh),a        ; interrupt enable, mask follows
        ld a,0FEh
        out (0EBh),a        ; watch bit 0
        ei
wait:   halt
        jr wait

keyHandler:
        ld a,(8100h)
        inc a
        ld (8100h),a        ; count the interrupts
        ei
        reti
