; Programs the 8253 and reads counters 0 and 1 after a known time.
; Writing port 01 advances the T-state total by A x 100000 (test harness).
        org 0
        ld a,10
        out (0E5h),a        ; N1 low
        xor a
        out (0E5h),a        ; N1 high: N1 = 10
        out (0E4h),a        ; N0 low: restarts the time base   [11]
        ld a,7Dh            ;                                  [7]
        out (0E4h),a        ; N0 = 7D00h = 32000               [11]
        ld a,41             ;                                  [7]
        out (01h),a         ; 4100000 T-states pass            [11]
        in a,(0E4h)         ; counter 0 low: latches all three
        ld (8000h),a
        in a,(0E4h)         ; counter 0 high
        ld (8001h),a
        in a,(0E5h)         ; counter 1 low: a new latch
        ld (8002h),a
        in a,(0E5h)
        ld (8003h),a
        halt
