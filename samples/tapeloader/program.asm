; A BASIC program's tape file for the BASIC stand-in: attribute 02 (BASIC
; text), its text a line the stand-in shows when it is RUN.
        org 0
        db 02h                  ; attribute: BASIC text
        db "HELLO BASIC",0Dh
        ds 17-12
        dw text_end-text        ; size
        dw 5000h                ; load address
        dw 0                    ; execution address
        ds 128-24
text:   db "10 PRINT HELLO"
text_end:
