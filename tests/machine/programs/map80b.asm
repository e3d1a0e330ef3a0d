; MZ-80B memory map through ports E8 and F4.
        org 0
        ld a,2
        out (0F4h),a        ; bank 0: plane 1, plane 1 shown
        ld a,80h
        out (0E8h),a        ; 1,0: text at D000, plane at E000-FFFF
        ld a,41h
        ld (0D000h),a
        ld a,11h
        ld (0E000h),a       ; plane byte 0
        ld a,22h
        ld (0F000h),a       ; plane byte 1000h
        ld a,3
        out (0F4h),a        ; bank 1 noted, the page table stays
        ld a,33h
        ld (0E001h),a       ; still plane 1
        ld a,0C0h
        out (0E8h),a        ; 1,1: text at 5000, plane 2 at 6000-7FFF
        ld a,44h
        ld (6000h),a        ; plane 2 byte 0
        ld a,(5000h)
        ld (8000h),a        ; text byte 0
        ld a,(0D000h)       ; RAM again
        ld (8001h),a
        ld a,(5800h)        ; unwired half of the text page
        ld (8002h),a
        halt
