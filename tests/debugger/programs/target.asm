; A small program for the debugger tests: a loop calling a routine that
; calls another, a write into text memory, the speaker bit through the 8255,
; and a HALT at the end.
PPI_CTRL:   equ 0E3h        ; 8255 control: bit set/reset of port C
PIO_A:      equ 0E8h        ; bits 7,6 = 1,1: text memory at D000h
SPEAKER_ON: equ 05h         ; set port C bit 2

        org 0
start:  ld sp,8000h
        ld a,0C0h
        out (PIO_A),a
        ld b,3
loop:   call outer
after:  djnz loop
        ld a,41h
        ld (0D005h),a
        ld a,SPEAKER_ON
        out (PPI_CTRL),a
        ld a,20h
        ld c,a
done:   halt

; A = B + 1Eh (20h when B = 2), then inner.
outer:  ld a,b
        add a,1Eh
        call inner
back:   ret

inner:  nop
        ret
