; A stand-in for the machine's BASIC at its keyboard: scans the key matrix
; as a program does and, for every key that went down, writes the code BASIC
; types for it to the buffer at 8000h (the next free place at 7FF0h). The
; modes as BASIC keeps them: GRPH, KANA and SFT LOCK switch their mode on
; and off and exclude each other, CR (written as 0Dh) and BREAK end them;
; SHIFT held picks the shifted table. The test puts the code tables at
; 4000h: eight of 96 bytes (plain, SHIFT, KANA, KANA+SHIFT, GRPH,
; GRPH+SHIFT, SFT LOCK, SFT LOCK+SHIFT), row * 8 + bit within each, 0 for
; no code.
TABLES: equ 4000h
BUFFER: equ 8000h
NEXT:   equ 7FF0h           ; where the next code goes
MODE:   equ 7FF2h           ; 0 normal, 1 KANA, 2 GRPH, 3 SFT LOCK
PREV:   equ 7F00h           ; the twelve rows as last read
KEY_GRPH:  equ 88           ; row 11 bit 0
KEY_SFTLOCK: equ 89         ; row 11 bit 1
KEY_SHIFT: equ 90           ; row 11 bit 2
KEY_KANA:  equ 91           ; row 11 bit 3
KEY_CR:    equ 26           ; row 3 bit 2
KEY_BREAK: equ 31           ; row 3 bit 7

        org 0
        ld sp,7E00h
        ld hl,PREV
        ld b,12
init:   ld (hl),0FFh
        inc hl
        djnz init
        ld hl,BUFFER
        ld (NEXT),hl
        xor a
        ld (MODE),a
scan:   ld c,0              ; row
        ld hl,PREV
row:    ld a,c
        or 10h              ; bit 4: read the one row in bits 0-3
        out (0E8h),a
        in a,(0EAh)
        ld d,a              ; now, 0 = down
        cpl
        and (hl)            ; down now and up before
        ld (hl),d
        jr z,nextrow
        ld e,a
        ld b,0              ; bit
bits:   srl e
        call c,pressed
        inc b
        ld a,e
        or a
        jr nz,bits
nextrow:
        inc hl
        inc c
        ld a,c
        cp 12
        jr nz,row
        jr scan

; The key of row C, bit B went down. Keeps BC, DE, HL.
pressed:
        push bc
        push de
        push hl
        ld a,c
        add a,a
        add a,a
        add a,a
        add a,b             ; row * 8 + bit
        cp KEY_GRPH
        jr z,grph
        cp KEY_SFTLOCK
        jr z,sftlock
        cp KEY_KANA
        jr z,kana
        cp KEY_SHIFT
        jr z,done
        cp KEY_CR
        jr z,cr
        cp KEY_BREAK
        jr z,brk
        ld e,a
        ld d,0
        ld a,(MODE)
        add a,a
        ld b,a              ; table number: mode * 2, + 1 with SHIFT
        ld a,10h+11
        out (0E8h),a
        in a,(0EAh)
        bit 2,a
        jr nz,noshift
        inc b
noshift:
        ld hl,TABLES
        add hl,de
        ld a,b
        or a
        jr z,lookup
        ld de,96
table:  add hl,de
        djnz table
lookup: ld a,(hl)
        or a
        call nz,put
done:   pop hl
        pop de
        pop bc
        ret
grph:   ld b,2
        jr toggle
sftlock:
        ld b,3
        jr toggle
kana:   ld b,1
toggle: ld a,(MODE)
        cp b
        ld a,b
        jr nz,setmode
        xor a               ; the mode's own key again: back to normal
setmode:
        ld (MODE),a
        jr done
cr:     ld a,0Dh
        call put
brk:    xor a
        ld (MODE),a
        jr done

; Writes the code in A to the buffer.
put:    ld hl,(NEXT)
        ld (hl),a
        inc hl
        ld (NEXT),hl
        ret
