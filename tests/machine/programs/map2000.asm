; MZ-2000 memory map through ports E8 and F7.
; Results go to 8000h onwards, which stays RAM throughout.
        org 0
        ld a,0D3h
        out (0E8h),a        ; equals the reset latch, yet maps text memory at D000
        ld a,(0D000h)
        ld (8000h),a        ; text byte 0, not the RAM byte at D000
        ld a,13h
        out (0E8h),a        ; bits 7,6 = 0,0
        ld a,0D3h
        out (0E8h),a        ; now 1,1: text memory at D000
        ld a,41h
        ld (0D000h),a       ; text byte 0
        ld a,(0D000h)
        ld (8001h),a
        ld a,(0D800h)       ; unwired half reads 0
        ld (8002h),a
        ld a,77h
        ld (0D900h),a       ; dropped
        ld a,2
        out (0F7h),a        ; bank 2, takes effect at the next graphics map
        ld a,93h
        out (0E8h),a        ; 1,0: graphics plane 2 at C000-FFFF
        ld a,55h
        ld (0C000h),a
        ld a,0AAh
        ld (0FFFFh),a
        ld a,4
        out (0F7h),a        ; no plane: C000-FFFF float
        ld a,(0C000h)
        ld (8003h),a
        ld a,13h
        out (0E8h),a        ; back to RAM
        ld a,(0C000h)
        ld (8004h),a
        ld a,(0FFFFh)
        ld (8005h),a
        in a,(0E8h)
        ld (8006h),a
        halt
