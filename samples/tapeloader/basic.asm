; A stand-in for a BASIC interpreter, for tests: it prints "Ready", reads a
; typed line from the keyboard (letters and RETURN), and answers two
; commands as the machine's BASIC does: LOAD reads the next file of the tape
; through the tape port and names it, RUN starts what was loaded (here it
; shows its text). Anything else gets "Syntax error".
;
; Build: z80asm -I samples/tapeloader -o basic.bin basic.asm; mkdisk wraps it.

PIO_B:      equ 0EAh
TL_HEADER:  equ 7E00h
TL_VARS:    equ 7E80h
LINE:       equ 7E90h           ; the typed line, 32 bytes
CURSOR:     equ 7EB0h           ; text address of the next character
LENGTH:     equ 7EB2h           ; characters in LINE
LOADED:     equ 7EB3h           ; 1 once a program was loaded

        org 0
        di
        ld sp,7E00h
        call sc_init
        xor a
        ld (LOADED),a
        ld hl,TEXT
        ld (CURSOR),hl
        ld hl,banner
        call println
ready:  ld hl,ready_text
        call println
        xor a
        ld (LENGTH),a
typing: call getkey
        cp 0Dh
        jr z,entered
        ld c,a
        ld a,(LENGTH)
        cp 32
        jr nc,typing
        ld e,a
        ld d,0
        ld hl,LINE
        add hl,de
        ld (hl),c
        inc a
        ld (LENGTH),a
        ld hl,(CURSOR)
        add hl,de
        ld (hl),c               ; echo
        jr typing
entered:
        call newline
        ld hl,cmd_load
        call matches
        jr z,do_load
        ld hl,cmd_run
        call matches
        jr z,do_run
        ld hl,syntax
        call println
        jr ready

do_load:
        call tl_load
        or a
        jr nz,load_error
        ld a,1
        ld (LOADED),a
        ld hl,found
        call print
        ld hl,TL_HEADER+1
        call println
        jr ready
load_error:
        ld hl,checksum
        call println
        jr ready

do_run: ld a,(LOADED)
        or a
        jr z,run_none
        ld hl,running
        call print
        ld hl,TL_HEADER+1
        call println
        ld hl,(TL_HEADER+14h)   ; the program's text, up to 38 characters
        ld de,(CURSOR)
        ld bc,(TL_HEADER+12h)
        ld a,b
        or a
        jr nz,run_long
        ld a,c
        cp 38
        jr c,run_short
run_long:
        ld bc,38
run_short:
        ld a,b
        or c
        jr z,run_done
        ldir
run_done:
        call newline
        jp ready
run_none:
        ld hl,syntax
        call println
        jp ready

; Z when the typed line is the text at HL (ended by 0).
matches:
        ld de,LINE
        ld a,(LENGTH)
        ld b,a
matches1:
        ld a,(hl)
        or a
        jr z,matches_end
        ld c,a
        ld a,b
        or a
        jr z,matches_no
        ld a,(de)
        cp c
        ret nz
        inc hl
        inc de
        dec b
        jr matches1
matches_end:
        ld a,b
        or a                    ; Z when nothing more was typed
        ret
matches_no:
        or 1
        ret

; Waits for a key of rows 3-7 and its release; A = its character (0Dh for RETURN).
getkey: call scan
        jr z,getkey
        push af
getkey_up:
        call scan
        jr nz,getkey_up
        pop af
        ret

; NZ with A = the character of the first key down in rows 3-7; Z when none is.
scan:   ld c,3
scan_row:
        ld a,E8_TEXT40
        or c
        out (PIO_A),a
        in a,(PIO_B)
        cpl
        ld b,0
        ld e,a
        ld a,c
        cp 3
        jr nz,scan_bits
        ld a,e
        and 04h                 ; row 3: only RETURN (bit 2)
        jr z,scan_next
        ld a,0Dh
        or a
        ret
scan_bits:
        srl e
        jr c,scan_key
        inc b
        ld a,b
        cp 8
        jr nz,scan_bits
scan_next:
        inc c
        ld a,c
        cp 8
        jr nz,scan_row
        xor a
        ret
scan_key:                       ; rows 4-7 hold @ A-Z in order, 8 a row
        ld a,c
        sub 4
        add a,a
        add a,a
        add a,a
        add a,b
        add a,40h
        or a
        ret

; Prints the text at HL (ended by 0 or 0Dh) at the cursor; println ends the line.
print:  ld de,(CURSOR)
print1: ld a,(hl)
        or a
        jr z,print_end
        cp 0Dh
        jr z,print_end
        ld (de),a
        inc hl
        inc de
        jr print1
print_end:
        ld (CURSOR),de
        ret
println:
        call print
newline:
        ld hl,(CURSOR)          ; to the start of the next row
        ld de,10000h-TEXT
        add hl,de               ; the offset in text memory
        ld de,40
        ld b,0
newline1:
        inc b
        or a
        sbc hl,de
        jr nc,newline1          ; B = the cursor's row + 1
        ld hl,TEXT
newline2:
        add hl,de
        djnz newline2
        ld (CURSOR),hl
        ret

banner:     db "BASIC STAND-IN",0
ready_text: db "Ready",0
cmd_load:   db "LOAD",0
cmd_run:    db "RUN",0
syntax:     db "Syntax error",0
found:      db "Found ",0
checksum:   db "Check sum error",0
running:    db "RUN ",0

        include "screen.asm"
        include "tape_loader.asm"
