; The program on the sample card (MZ1R12.card): maps text memory at D000
; and writes a greeting into the first text row.
; Rebuild the card with: z80asm -o MZ1R12.card card.asm
        org 0
        ld a,13h
        out (0E8h),a        ; bits 7,6 = 0,0 first, so that the next write maps
        ld a,0D3h
        out (0E8h),a        ; bits 7,6 = 1,1: text memory at D000
        ld hl,message
        ld de,0D000h
        ld bc,messageEnd-message
        ldir
        halt
message:
        defm "HELLO FROM MZ-1R12"
messageEnd:
