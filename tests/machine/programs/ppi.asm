; Toggles 8255 port C bits through the control port and reads them back.
        org 0
        ld a,0Fh
        out (0E3h),a        ; set bit 7
        in a,(0E2h)
        ld (8000h),a
        ld a,0Eh
        out (0E3h),a        ; clear bit 7
        in a,(0E2h)
        ld (8001h),a
        ld a,05h
        out (0E3h),a        ; set bit 2: speaker
        ld a,01h
        out (0E3h),a        ; set bit 0: blank the display
        in a,(0E0h)
        ld (8002h),a        ; port A reads 0
        in a,(0E1h)
        ld (8003h),a        ; port B
        halt
