; A data file for the tape loader sample: a tape header and a line of text,
; loaded at 3000h.
        org 0
        db 01h                  ; attribute
name:   db "MESSAGE",0Dh
        ds 17-(8)
        dw text_end-text        ; size
        dw 3000h                ; load address
        dw 0                    ; execution address
        ds 128-24
text:   db "HELLO FROM THE SECOND FILE ON THE TAPE"
text_end:
