; Vexo-Trun demo for the MZ-2000.
;
; Loaded at 0000h and started there, from its tape file or from the boot
; record of its master disk. It shows a title in 80 columns while it draws a
; picture into the three hidden graphics planes, then, at a key, switches to
; 40 columns, shows the picture, plays a short tune on the speaker and echoes
; the keys typed. Keys are scanned all the time, also while drawing and
; playing, into a small queue, so no key is lost and the screens do not
; depend on timing.
;
; Build: z80asm -o demo.bin demo.asm; tools/mkdisk wraps it as demo.mzt and demo.d88.

; Ports
PPI_CTRL:   equ 0E3h        ; 8255 control: bit set/reset of port C
PIO_A:      equ 0E8h        ; video memory map, 40/80 columns, key row
PIO_B:      equ 0EAh        ; key row read, active low
BG_COLOUR:  equ 0F4h        ; background colour
TXT_COLOUR: equ 0F5h        ; text colour; bit 3 puts graphics in front
PLANE_SHOW: equ 0F6h        ; bits 0-2 show planes 1-3
PLANE_BANK: equ 0F7h        ; plane reached at C000h: 1, 2 or 3

SPEAKER_ON:  equ 05h        ; set port C bit 2
SPEAKER_OFF: equ 04h        ; clear port C bit 2

; Port E8 values; bit 4 set reads one key row (row number in bits 0-3).
E8_NONE:    equ 10h         ; no video memory mapped, 40 columns
E8_TEXT80:  equ 0F0h        ; text memory at D000h, 80 columns
E8_GRAPH80: equ 0B0h        ; graphics plane at C000h-FFFFh, 80 columns
E8_TEXT40:  equ 0D0h        ; text memory at D000h, 40 columns

TEXT:       equ 0D000h
GRAPHICS:   equ 0C000h
KEY_ROWS:   equ 12
FIFO_PAGE:  equ 7Dh         ; 256-byte key queue at 7D00h
STACK_TOP:  equ 7F00h

; Picture layout (scan lines 0-199, pixels 0-639)
DISC_Y:     equ 68          ; centre line of the rings
BAR_BASE:   equ 119         ; bottom line of the level bars
ECHO_ROW0:  equ 18          ; echo area: text rows 18-22, columns 2-37
ECHO_ROW1:  equ 22
ECHO_COL0:  equ 2
ECHO_COL1:  equ 37
CURSOR:     equ 5Fh         ; '_'

; Tune: one note = half-period loop count, periods per 20 ms chunk,
; chunks, speaker value for the "on" half (SPEAKER_OFF makes a rest).
; At 4 MHz a half period of f Hz is 2000000/f T-states; the wait loop
; takes 26 T-states per turn plus about 60 around it.
C5:         equ 523
E5:         equ 659
G5:         equ 784
C6:         equ 1047

        org 0
start:
        di
        ld sp,STACK_TOP
        ld a,E8_NONE
        out (PIO_A),a           ; a change of bits 7-6 is what maps memory
        ld a,E8_TEXT80
        ld (e8base),a
        out (PIO_A),a           ; text memory at D000h, 80 columns
        ld a,80
        ld (cols),a
        call clear_text
        ld a,1
        out (BG_COLOUR),a       ; blue background on a colour display
        ld a,7
        out (TXT_COLOUR),a      ; white text in front of graphics
        xor a
        out (PLANE_SHOW),a      ; planes hidden while the picture is drawn
        ld hl,title_texts
        call print_list

        ; Draw the picture into the hidden planes.
        ld a,E8_GRAPH80
        ld (e8base),a
        out (PIO_A),a
        call clear_planes
        call draw_stars
        call draw_rainbow
        call draw_discs
        call draw_bars
        call draw_box

        ; The first key (perhaps typed while drawing) starts the show.
        ld a,E8_TEXT80
        ld (e8base),a
        out (PIO_A),a
wait_start:
        call scan_keys
        call fifo_pop
        jr z,wait_start

        ; 40 columns over the picture.
        ld a,E8_TEXT40
        ld (e8base),a
        out (PIO_A),a
        ld a,40
        ld (cols),a
        call clear_text
        ld hl,echo_texts
        call print_list
        xor a
        out (BG_COLOUR),a       ; black background
        ld a,7
        out (TXT_COLOUR),a
        out (PLANE_SHOW),a      ; show planes 1, 2 and 3
        ld a,ECHO_ROW0
        ld (cur_row),a
        ld a,ECHO_COL0
        ld (cur_col),a
        call show_cursor
        ld hl,tune
        ld (tune_ptr),hl
        xor a
        ld (tune_left),a

; Main loop: keys, echo, then 20 ms of tune.
echo_loop:
        call scan_keys
echo_next:
        call fifo_pop
        jr z,echo_tune
        call echo_char
        jr echo_next
echo_tune:
        call tune_step
        jr echo_loop

;------------------------------------------------------------------------
; Keyboard

; Reads the twelve key rows and queues the character of every key that went
; down since the last scan; with SHIFT (row 11 bit 2) down, the shifted
; character. Keeps all registers.
scan_keys:
        push af
        push bc
        push de
        push hl
        ld a,(e8base)
        or 11
        out (PIO_A),a
        in a,(PIO_B)
        ld de,key_chars
        bit 2,a
        jr nz,scan_unshifted
        ld de,key_chars_shift
scan_unshifted:
        ld hl,prev_rows
        ld c,0
scan_row:
        ld a,(e8base)
        or c
        out (PIO_A),a           ; bits 7-5 unchanged: the map stays
        in a,(PIO_B)
        ld b,a                  ; now, 0 = down
        cpl
        and (hl)                ; was up and is down now
        ld (hl),b
        jr z,scan_skip
        push de
        ld b,8
scan_bit:
        rrca
        jr nc,scan_nobit
        push af
        ld a,(de)
        or a
        call nz,fifo_push
        pop af
scan_nobit:
        inc de
        djnz scan_bit
        pop de
scan_skip:
        push hl
        ld hl,8
        add hl,de
        ex de,hl
        pop hl
        inc hl
        inc c
        ld a,c
        cp KEY_ROWS
        jr nz,scan_row
        pop hl
        pop de
        pop bc
        pop af
        ret

; Queues the character in A.
fifo_push:
        push hl
        ld hl,fifo_wr
        ld l,(hl)
        ld h,FIFO_PAGE
        ld (hl),a
        inc l
        ld a,l
        ld (fifo_wr),a
        pop hl
        ret

; Takes the next character into A (NZ), or Z when the queue is empty.
fifo_pop:
        push hl
        ld a,(fifo_rd)
        ld l,a
        ld a,(fifo_wr)
        cp l
        jr z,fifo_empty
        ld h,FIFO_PAGE
        ld a,l
        inc a
        ld (fifo_rd),a
        ld a,(hl)
        or a                    ; characters are never 0
fifo_empty:
        pop hl
        ret

; Character of each key, row by row, bit 0 first; 0 = no character.
key_chars:
        db 0, 0, 0, 0, 0, 0, 0, 0                       ; F1-F8
        db 0, 0, '8', '9', 0, '.', '+', '-'             ; F9, F10, keypad
        db '0', '1', '2', '3', '4', '5', '6', '7'       ; keypad
        db 0, ' ', 0Dh, 0, 0, 0, 0, 08h                 ; space, return, cursor, break/back
        db '/', 'A', 'B', 'C', 'D', 'E', 'F', 'G'
        db 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O'
        db 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W'
        db 'X', 'Y', 'Z', '^', 5Ch, '?', '.', ','        ; "?" is the key right of "/"
        db '0', '1', '2', '3', '4', '5', '6', '7'
        db '8', '9', ':', ';', '-', '@', '[', 0
        db ']', 0, 0, 0, 0, 0, 0, 0
        db 0, 0, 0, 0, 0, 0, 0, 0                       ; GRPH, SFT LOCK, SHIFT, KANA

; The same with SHIFT held, as the machine's BASIC types them: lower case,
; the symbols over the digits and punctuation keys, "_" over 0; SHIFT with
; "/" and with "?" type graphics, which the echo leaves out.
key_chars_shift:
        db 0, 0, 0, 0, 0, 0, 0, 0                       ; F1-F8
        db 0, 0, '8', '9', 0, '.', '+', '-'             ; F9, F10, keypad
        db '0', '1', '2', '3', '4', '5', '6', '7'       ; keypad
        db 0, ' ', 0Dh, 0, 0, 0, 0, 08h                 ; space, return, cursor, break/back
        db 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g'
        db 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o'
        db 'p', 'q', 'r', 's', 't', 'u', 'v', 'w'
        db 'x', 'y', 'z', '~', '|', 0, '>', '<'
        db '_', '!', 22h, '#', '$', '%', '&', 27h
        db '(', ')', '*', '+', '=', '`', '{', 0
        db '}', 0, 0, 0, 0, 0, 0, 0
        db 0, 0, 0, 0, 0, 0, 0, 0                       ; GRPH, SFT LOCK, SHIFT, KANA

;------------------------------------------------------------------------
; Text

; HL = address of text row B, column C in the current width. Uses DE.
text_pos:
        ld l,b
        ld h,0
        add hl,hl
        add hl,hl
        add hl,hl               ; row * 8
        ld d,h
        ld e,l
        add hl,hl
        add hl,hl               ; row * 32
        add hl,de               ; row * 40
        ld a,(cols)
        cp 80
        jr nz,text_pos40
        add hl,hl               ; row * 80
text_pos40:
        ld e,c
        ld d,0
        add hl,de
        ld de,TEXT
        add hl,de
        ret

; Fills the text memory with spaces.
clear_text:
        ld hl,TEXT
        ld de,TEXT+1
        ld bc,2047
        ld (hl),' '
        ldir
        ret

; Prints a list of entries: row, column, text, 0; the list ends with 0FFh.
print_list:
        ld a,(hl)
        cp 0FFh
        ret z
        ld b,a
        inc hl
        ld c,(hl)
        inc hl
        push hl
        call text_pos
        ex de,hl
        pop hl
print_char:
        ld a,(hl)
        inc hl
        or a
        jr z,print_list
        ld (de),a
        inc de
        jr print_char

; Shows what a key typed in the echo area: a character, 0Dh (new line)
; or 08h (erase).
echo_char:
        cp 0Dh
        jr z,echo_newline
        cp 08h
        jr z,echo_back
        push af
        call cursor_pos
        pop af
        ld (hl),a
        ld a,(cur_col)
        inc a
        ld (cur_col),a
        cp ECHO_COL1+1
        jr z,echo_wrap
        jr show_cursor
echo_newline:
        call cursor_pos
        ld (hl),' '
echo_wrap:
        ld a,ECHO_COL0
        ld (cur_col),a
        ld a,(cur_row)
        cp ECHO_ROW1
        jr z,echo_scroll
        inc a
        ld (cur_row),a
        jr show_cursor
echo_scroll:
        ld hl,TEXT+(ECHO_ROW0+1)*40
        ld de,TEXT+ECHO_ROW0*40
        ld bc,(ECHO_ROW1-ECHO_ROW0)*40
        ldir
        ld h,d
        ld l,e
        inc de
        ld (hl),' '
        ld bc,39
        ldir
        jr show_cursor
echo_back:
        ld a,(cur_col)
        cp ECHO_COL0
        ret z
        call cursor_pos
        ld (hl),' '
        ld a,(cur_col)
        dec a
        ld (cur_col),a
show_cursor:
        call cursor_pos
        ld (hl),CURSOR
        ret

; HL = text address of the echo cursor.
cursor_pos:
        ld a,(cur_row)
        ld b,a
        ld a,(cur_col)
        ld c,a
        jp text_pos

;------------------------------------------------------------------------
; Sound

; Plays the next 20 ms of the tune; returns at once when it is over.
tune_step:
        ld a,(tune_left)
        or a
        jr nz,tune_play
        ld hl,(tune_ptr)
        ld a,(hl)
        inc hl
        ld (tune_half),a
        ld a,(hl)
        inc hl
        ld (tune_half+1),a
        ld a,(hl)
        inc hl
        ld (tune_periods),a
        ld a,(hl)
        inc hl
        ld (tune_left),a
        ld a,(hl)
        inc hl
        ld (tune_on),a
        ld (tune_ptr),hl
        ld a,(tune_left)
        or a
        jr nz,tune_play
        ld hl,tune_end          ; stay on the end mark
        ld (tune_ptr),hl
        ret
tune_play:
        dec a
        ld (tune_left),a
        ld a,(tune_periods)
        ld b,a
tune_period:
        ld a,(tune_on)
        out (PPI_CTRL),a
        call tune_wait
        ld a,SPEAKER_OFF
        out (PPI_CTRL),a
        call tune_wait
        djnz tune_period
        ret
tune_wait:
        ld de,(tune_half)
tune_wait_loop:
        dec de
        ld a,d
        or e
        jr nz,tune_wait_loop
        ret

tune:
        dw (2000000/C5-60)/26
        db C5/50, 5, SPEAKER_ON
        dw (2000000/C5-60)/26
        db C5/50, 1, SPEAKER_OFF
        dw (2000000/E5-60)/26
        db E5/50, 5, SPEAKER_ON
        dw (2000000/E5-60)/26
        db E5/50, 1, SPEAKER_OFF
        dw (2000000/G5-60)/26
        db G5/50, 5, SPEAKER_ON
        dw (2000000/G5-60)/26
        db G5/50, 1, SPEAKER_OFF
        dw (2000000/C6-60)/26
        db C6/50, 10, SPEAKER_ON
        dw (2000000/C6-60)/26
        db C6/50, 4, SPEAKER_OFF
        dw (2000000/G5-60)/26
        db G5/50, 5, SPEAKER_ON
        dw (2000000/G5-60)/26
        db G5/50, 1, SPEAKER_OFF
        dw (2000000/C6-60)/26
        db C6/50, 20, SPEAKER_ON
tune_end:
        dw 1
        db 0, 0, SPEAKER_OFF

;------------------------------------------------------------------------
; Graphics

; Zeroes the three planes.
clear_planes:
        ld c,1
clear_plane:
        ld a,c
        out (PLANE_BANK),a
        ld hl,GRAPHICS
        ld de,GRAPHICS+1
        ld (hl),0
        push bc
        ld bc,16383
        ldir
        pop bc
        call scan_keys
        inc c
        ld a,c
        cp 4
        jr nz,clear_plane
        ret

; Draws pixels span_x0..span_x1 of scan line span_y in colour span_colour
; (bit 0 plane 1 blue, bit 1 plane 2 red, bit 2 plane 3 green). Bit 0 of a
; graphics byte is its leftmost pixel. Uses all registers.
span:
        ld a,(span_y)
        ld l,a
        ld h,0
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl               ; y * 16
        ld d,h
        ld e,l
        add hl,hl
        add hl,hl               ; y * 64
        add hl,de               ; y * 80
        ld de,GRAPHICS
        add hl,de
        ex de,hl                ; DE = line address
        ld hl,(span_x0)
        ld a,l
        and 7
        ld c,a
        ld b,0
        push hl
        ld hl,left_masks
        add hl,bc
        ld a,(hl)
        ld (span_lmask),a
        pop hl
        srl h
        rr l
        srl h
        rr l
        srl h
        rr l                    ; first byte of the line
        push hl
        add hl,de
        ld (span_addr),hl
        ld hl,(span_x1)
        ld a,l
        and 7
        ld c,a
        push hl
        ld hl,right_masks
        add hl,bc
        ld a,(hl)
        ld (span_rmask),a
        pop hl
        srl h
        rr l
        srl h
        rr l
        srl h
        rr l                    ; last byte of the line
        pop de
        ld a,l
        sub e
        ld (span_bytes),a       ; bytes after the first
        jr nz,span_planes
        ld a,(span_rmask)
        ld b,a
        ld a,(span_lmask)
        and b
        ld (span_lmask),a
span_planes:
        ld a,(span_colour)
        ld b,a
        ld c,1
span_plane:
        ld a,c
        out (PLANE_BANK),a
        ld a,b
        and 1
        neg                     ; 0 or 0FFh
        ld (span_fill),a
        srl b
        ld hl,(span_addr)
        ld a,(span_lmask)
        ld e,a
        call put_masked
        ld a,(span_bytes)
        or a
        jr z,span_done
        dec a
        jr z,span_last
        ld d,a
        ld a,(span_fill)
span_mid:
        inc hl
        ld (hl),a
        dec d
        jr nz,span_mid
span_last:
        inc hl
        ld a,(span_rmask)
        ld e,a
        call put_masked
span_done:
        inc c
        ld a,c
        cp 4
        jr nz,span_plane
        ret

; (HL) takes span_fill in the bits set in E.
put_masked:
        ld a,(span_fill)
        xor (hl)
        and e
        xor (hl)
        ld (hl),a
        ret

left_masks:
        db 0FFh, 0FEh, 0FCh, 0F8h, 0F0h, 0E0h, 0C0h, 80h
right_masks:
        db 01h, 03h, 07h, 0Fh, 1Fh, 3Fh, 7Fh, 0FFh

; span_x0 = HL, span_x1 = DE, span_y = A, span_colour = C; then span.
span_at:
        ld (span_x0),hl
        ld (span_x1),de
        ld (span_y),a
        ld a,c
        ld (span_colour),a
        jp span

; A 16-bit xorshift generator: HL = next number.
random:
        ld hl,(seed)
        ld a,h
        rra
        ld a,l
        rra
        xor h
        ld h,a
        ld a,l
        rra
        ld a,h
        rra
        xor l
        ld l,a
        xor h
        ld h,a
        ld (seed),hl
        ret

; Stars in the sky above the rings and bars.
draw_stars:
        ld b,56
draw_star:
        push bc
        call random
        ld a,h
        srl a                   ; bits 9-15
        ld d,0
        ld e,a
        ld a,h
        and 1
        ld h,a                  ; bits 0-8
        add hl,de               ; x = 0..638
        push hl
        call random
        ld a,l
        and 3
        ld e,a
        ld d,0
        ld a,h
        and 1Fh
        add a,18                ; y = 18..49
        ld hl,star_colours
        add hl,de
        ld c,(hl)
        pop hl
        ld d,h
        ld e,l
        call span_at
        call scan_keys
        pop bc
        djnz draw_star
        ret
star_colours:
        db 7, 7, 6, 5

; A rainbow rule under the title row: seven 80-pixel pieces, two lines.
draw_rainbow:
        ld ix,rainbow
        ld hl,40
draw_rainbow_piece:
        ld a,(ix+0)
        cp 0FFh
        ret z
        ld c,a
        push hl
        ld de,79
        add hl,de
        ex de,hl
        pop hl
        push hl
        push de
        ld a,11
        push bc
        call span_at
        pop bc
        pop de
        pop hl
        push hl
        ld a,12
        call span_at
        pop hl
        ld de,80
        add hl,de
        inc ix
        jr draw_rainbow_piece
rainbow:
        db 2, 6, 4, 5, 1, 3, 7, 0FFh

; Rings: filled discs drawn from the largest down, each a list of
; half-widths (pixels) for lines DISC_Y +- 0, 1, 2, ...
draw_discs:
        ld hl,discs
draw_disc:
        ld a,(hl)
        cp 0FFh
        ret z
        ld (span_colour),a
        inc hl
        ld b,(hl)
        inc hl
        ld c,0
draw_disc_line:
        push bc
        push hl
        ld e,(hl)
        ld d,0
        ld hl,320
        or a
        sbc hl,de
        ld (span_x0),hl
        ld hl,319
        add hl,de
        ld (span_x1),hl
        ld a,DISC_Y
        add a,c
        ld (span_y),a
        call span
        pop hl
        pop bc
        push bc
        push hl
        ld a,c
        or a
        jr z,draw_disc_once
        ld a,DISC_Y
        sub c
        ld (span_y),a
        call span
draw_disc_once:
        call scan_keys
        pop hl
        pop bc
        inc hl
        inc c
        djnz draw_disc_line
        jr draw_disc

; Level bars left and right of the rings: segments of three lines, green,
; then yellow, then red towards the top.
draw_bars:
        ld ix,bars
draw_bar:
        ld l,(ix+0)
        ld h,(ix+1)
        ld a,h
        cp 0FFh
        ret z
        ld b,(ix+2)             ; segments
        ld c,0                  ; segment number
draw_segment:
        push bc
        ld a,c
        ld c,4                  ; green
        cp 6
        jr c,draw_segment_colour
        ld c,6                  ; yellow
        cp 10
        jr c,draw_segment_colour
        ld c,2                  ; red
draw_segment_colour:
        add a,a
        add a,a
        ld b,a
        ld a,BAR_BASE
        sub b                   ; bottom line of the segment
        ld l,(ix+0)
        ld h,(ix+1)
        ld de,15
        add hl,de
        ex de,hl
        ld l,(ix+0)
        ld h,(ix+1)
        ld b,3
draw_segment_line:
        push af
        push bc
        push de
        push hl
        call span_at
        pop hl
        pop de
        pop bc
        pop af
        dec a
        djnz draw_segment_line
        call scan_keys
        pop bc
        inc c
        djnz draw_segment
        inc ix
        inc ix
        inc ix
        jr draw_bar
bars:
        dw 24
        db 5
        dw 48
        db 9
        dw 72
        db 13
        dw 96
        db 16
        dw 120
        db 12
        dw 144
        db 8
        dw 168
        db 4
        dw 456
        db 3
        dw 480
        db 7
        dw 504
        db 10
        dw 528
        db 14
        dw 552
        db 15
        dw 576
        db 11
        dw 600
        db 6
        dw 0FFFFh

; A cyan frame around the echo area.
draw_box:
        ld hl,12
        ld de,627
        ld c,5
        ld a,140
        call span_at
        ld hl,12
        ld de,627
        ld c,5
        ld a,141
        call span_at
        ld hl,12
        ld de,627
        ld c,5
        ld a,186
        call span_at
        ld hl,12
        ld de,627
        ld c,5
        ld a,187
        call span_at
        ld b,186-142
        ld a,142
draw_box_side:
        push af
        push bc
        ld hl,12
        ld de,15
        ld c,5
        push af
        call span_at
        pop af
        ld hl,624
        ld de,627
        ld c,5
        call span_at
        pop bc
        pop af
        inc a
        djnz draw_box_side
        jp scan_keys

;------------------------------------------------------------------------
; Screens: row, column, text, 0; 0FFh ends a list.

title_texts:
        db 1, 10
        db "------------------------------------------------------------", 0
        db 3, 31
        db "V E X O - T R U N", 0
        db 5, 9
        db "an emulator of the SHARP MZ-80B and MZ-2000 personal computers", 0
        db 7, 10
        db "------------------------------------------------------------", 0
        db 10, 4
        db "This demo is a machine-code program of our own, written in Z80 assembly.", 0
        db 11, 4
        db "It shows 80 columns of text, then 40 columns over a picture drawn in the", 0
        db 12, 4
        db "three graphics planes, plays a short tune on the speaker and echoes the", 0
        db 13, 4
        db "keys you type.", 0
        db 17, 29
        db "PRESS ANY KEY TO START", 0
        db 23, 2
        db "MZ-2000 mode", 0
        db 23, 60
        db "Vexo-Trun demo 1.0", 0
        db 0FFh

echo_texts:
        db 0, 8
        db "VEXO-TRUN  MZ-2000 DEMO", 0
        db 8, 19
        db "MZ", 0
        db 16, 2
        db "Type on the keyboard:", 0
        db 24, 3
        db "RETURN new line   BACKSPACE erase", 0
        db 0FFh

; Rings, largest first: colour, number of lines, half-widths for
; DISC_Y +- 0, 1, ...: the disc of radius r (frame pixels, two per scan
; line) is round(sqrt(r*r - (2*dy)*(2*dy))) wide on each side, for 2*dy < r.
discs:
        db 2, 52             ; colour, lines; radius 104
        db 104, 104, 104, 104, 104, 104, 103, 103, 103, 102, 102, 102, 101, 101, 100, 100
        db 99, 98, 98, 97, 96, 95, 94, 93, 92, 91, 90, 89, 88, 86, 85, 83
        db 82, 80, 79, 77, 75, 73, 71, 69, 66, 64, 61, 58, 55, 52, 48, 44
        db 40, 35, 29, 20
        db 0, 49             ; colour, lines; radius 98
        db 98, 98, 98, 98, 98, 97, 97, 97, 97, 96, 96, 95, 95, 94, 94, 93
        db 93, 92, 91, 90, 89, 89, 88, 87, 85, 84, 83, 82, 80, 79, 77, 76
        db 74, 72, 71, 69, 66, 64, 62, 59, 57, 54, 50, 47, 43, 39, 34, 28
        db 20
        db 6, 47             ; colour, lines; radius 94
        db 94, 94, 94, 94, 94, 93, 93, 93, 93, 92, 92, 91, 91, 90, 90, 89
        db 88, 88, 87, 86, 85, 84, 83, 82, 81, 80, 78, 77, 75, 74, 72, 71
        db 69, 67, 65, 63, 60, 58, 55, 52, 49, 46, 42, 38, 33, 27, 19
        db 0, 44             ; colour, lines; radius 88
        db 88, 88, 88, 88, 88, 87, 87, 87, 87, 86, 86, 85, 85, 84, 83, 83
        db 82, 81, 80, 79, 78, 77, 76, 75, 74, 72, 71, 69, 68, 66, 64, 62
        db 60, 58, 56, 53, 51, 48, 44, 41, 37, 32, 26, 19
        db 4, 42             ; colour, lines; radius 84
        db 84, 84, 84, 84, 84, 83, 83, 83, 82, 82, 82, 81, 80, 80, 79, 78
        db 78, 77, 76, 75, 74, 73, 72, 70, 69, 67, 66, 64, 63, 61, 59, 57
        db 54, 52, 49, 46, 43, 40, 36, 31, 26, 18
        db 0, 39             ; colour, lines; radius 78
        db 78, 78, 78, 78, 78, 77, 77, 77, 76, 76, 75, 75, 74, 74, 73, 72
        db 71, 70, 69, 68, 67, 66, 64, 63, 61, 60, 58, 56, 54, 52, 50, 47
        db 45, 42, 38, 34, 30, 25, 18
        db 5, 37             ; colour, lines; radius 74
        db 74, 74, 74, 74, 74, 73, 73, 73, 72, 72, 71, 71, 70, 69, 68, 68
        db 67, 66, 65, 63, 62, 61, 59, 58, 56, 55, 53, 51, 48, 46, 43, 40
        db 37, 33, 29, 24, 17
        db 0, 34             ; colour, lines; radius 68
        db 68, 68, 68, 68, 68, 67, 67, 67, 66, 66, 65, 64, 64, 63, 62, 61
        db 60, 59, 58, 56, 55, 53, 52, 50, 48, 46, 44, 41, 39, 35, 32, 28
        db 23, 16
        db 1, 32             ; colour, lines; radius 64
        db 64, 64, 64, 64, 63, 63, 63, 62, 62, 61, 61, 60, 59, 58, 58, 57
        db 55, 54, 53, 51, 50, 48, 46, 44, 42, 40, 37, 34, 31, 27, 22, 16
        db 0, 29             ; colour, lines; radius 58
        db 58, 58, 58, 58, 57, 57, 57, 56, 56, 55, 54, 54, 53, 52, 51, 50
        db 48, 47, 45, 44, 42, 40, 38, 35, 33, 29, 26, 21, 15
        db 3, 27             ; colour, lines; radius 54
        db 54, 54, 54, 54, 53, 53, 53, 52, 52, 51, 50, 49, 48, 47, 46, 45
        db 43, 42, 40, 38, 36, 34, 31, 28, 25, 20, 15
        db 0, 24             ; colour, lines; radius 48
        db 48, 48, 48, 48, 47, 47, 46, 46, 45, 44, 44, 43, 42, 40, 39, 37
        db 36, 34, 32, 29, 27, 23, 19, 14
        db 7, 22             ; colour, lines; radius 44
        db 44, 44, 44, 44, 43, 43, 42, 42, 41, 40, 39, 38, 37, 35, 34, 32
        db 30, 28, 25, 22, 18, 13
        db 0, 18             ; colour, lines; radius 36
        db 36, 36, 36, 35, 35, 35, 34, 33, 32, 31, 30, 28, 27, 25, 23, 20
        db 16, 12
        db 0FFh

;------------------------------------------------------------------------
; Variables

e8base:         db E8_TEXT80
cols:           db 80
cur_row:        db 0
cur_col:        db 0
fifo_rd:        db 0
fifo_wr:        db 0
prev_rows:      db 0FFh, 0FFh, 0FFh, 0FFh, 0FFh, 0FFh, 0FFh, 0FFh, 0FFh, 0FFh, 0FFh, 0FFh
seed:           dw 0ACE1h
tune_ptr:       dw tune
tune_half:      dw 1
tune_periods:   db 0
tune_left:      db 0
tune_on:        db SPEAKER_OFF
span_x0:        dw 0
span_x1:        dw 0
span_y:         db 0
span_colour:    db 0
span_addr:      dw 0
span_lmask:     db 0
span_rmask:     db 0
span_bytes:     db 0
span_fill:      db 0
demo_end:
