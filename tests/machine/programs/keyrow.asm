; Reads key row 3, then all rows at once, then row 12.
        org 0
        ld a,13h
        out (0E8h),a        ; bit 4 set: one row, row 3
        in a,(0EAh)
        ld (8000h),a
        ld a,03h
        out (0E8h),a        ; bit 4 clear: all rows
        in a,(0EAh)
        ld (8001h),a
        ld a,1Ch
        out (0E8h),a        ; row 12 does not exist
        in a,(0EAh)
        ld (8002h),a
        halt
