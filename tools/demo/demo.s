; The demo cartridge's own program: shows the level the game starts at (level pointer 0) the way
; the editor draws it, and scrolls across it with the controller's Left and Right.
;
; Mapper 71: bank 15 is fixed at $C000-$FFFF, and a write to $C000-$FFFF switches the 16 KiB
; bank at $8000. Nothing is ever written to $8000-$BFFF ($9000-$9FFF would set the mirroring on
; some boards). Tiles go to the CHR RAM's background table at $0000; square column c of the map
; lives in the name tables' slot c mod 16 (vertical mirroring: $2000 and $2400 side by side), and
; one square is one attribute byte, whose bit layout is the square's palette byte.

HEADER_BANK   = 1
MAP_BANK      = 2
LEVEL_POINTERS = $8070          ; the layout's level pointer table
H_WIDTH   = 0
H_SQUARES = 3
H_SQBANK  = 9
H_PALETTE = 12
H_TILES   = 14
H_MAP     = 20
MAP_ROWS  = 6
SPEED     = 4                   ; pixels per frame while Left or Right is held
; From the NMI to the map's last line (scanline 192), then rendering is switched off: below the
; map the screen shows the backdrop colour rather than name table rows the map does not fill.
WAIT_OUTER = 18
WAIT_INNER = 200

PPUCTRL   = $2000
PPUMASK   = $2001
PPUSTATUS = $2002
PPUSCROLL = $2005
PPUADDR   = $2006
PPUDATA   = $2007
JOYPAD1   = $4016

.segment "ZEROPAGE"
ptr:      .res 2                ; general read pointer
header:   .res 2
width:    .res 1
mapaddr:  .res 2
sqaddr:   .res 2
sqbank:   .res 1
tilelist: .res 2
camx:     .res 2                ; the map pixel at the screen's left edge
maxx:     .res 2
left:     .res 1                ; the first square column the name tables hold
column:   .res 1                ; the column being loaded
count:    .res 1
first:    .res 1
control:  .res 1
run:      .res 1
remain:   .res 1
lits:     .res 1
last:     .res 1
row:      .res 1
ctrl:     .res 1                ; PPUCTRL as last written
pad:      .res 1
vaddr:    .res 2
tmp:      .res 2

.segment "BSS"
tiles:    .res 4 * MAP_ROWS * 4 ; one square column: 24 tiles for each of its 4 tile columns
attrs:    .res MAP_ROWS

.segment "CODE"

; Bank numbers where each byte holds its own offset, so a bank switch never fights the ROM's byte.
banks: .byte 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15

.macro select_bank
    tay
    sta banks, y
.endmacro

; The sprite palette the game keeps for every level (layout's kSpritePalette).
sprite_palette:
    .byte $00, $0D, $10, $20, $00, $0D, $15, $26, $00, $06, $16, $26, $00, $10, $3C, $20

reset:
    sei
    cld
    ldx #$FF
    txs
    inx
    stx PPUCTRL
    stx PPUMASK
    stx $4010
    lda #$40
    sta $4017
    bit PPUSTATUS
@vblank1:
    bit PPUSTATUS
    bpl @vblank1
    lda #0
    tax
@clear:
    sta $00, x
    sta $0300, x
    sta $0400, x
    sta $0500, x
    sta $0600, x
    sta $0700, x
    inx
    bne @clear
@vblank2:
    bit PPUSTATUS
    bpl @vblank2

    jsr read_header
    jsr load_palette
    jsr clear_name_tables
    jsr load_tiles
    ; The first 16 square columns, or all of a narrower map.
    lda #0
    sta column
@first_columns:
    lda column
    cmp width
    bcs @columns_done
    cmp #16
    bcs @columns_done
    jsr load_column
    inc column
    bne @first_columns
@columns_done:
    bit PPUSTATUS
@vblank3:
    bit PPUSTATUS
    bpl @vblank3
    lda #$80                    ; NMI on, background table $0000, +1 steps
    sta ctrl
    sta PPUCTRL
@forever:
    jmp @forever

; header = level pointer 0; the map's geometry and addresses; maxx = width * 32 - 256 (or 0).
read_header:
    lda #HEADER_BANK
    select_bank
    lda LEVEL_POINTERS
    sta header
    lda LEVEL_POINTERS + 1
    sta header + 1
    ldy #H_WIDTH
    lda (header), y
    sta width
    ldy #H_SQUARES
    lda (header), y
    sta sqaddr
    iny
    lda (header), y
    sta sqaddr + 1
    ldy #H_SQBANK
    lda (header), y
    sta sqbank
    ldy #H_TILES
    lda (header), y
    sta tilelist
    iny
    lda (header), y
    sta tilelist + 1
    ldy #H_MAP
    lda (header), y
    sta mapaddr
    iny
    lda (header), y
    sta mapaddr + 1
    ; width * 32 as a 16-bit number, less one screen.
    lda width
    sta maxx
    lda #0
    sta maxx + 1
    ldx #5
@times32:
    asl maxx
    rol maxx + 1
    dex
    bne @times32
    lda maxx
    sec
    sbc #0
    lda maxx + 1
    sbc #1
    bcs @wide
    lda #0
    sta maxx
    sta maxx + 1
    rts
@wide:
    sta maxx + 1
    rts

; The sprite palette first: $3F10 mirrors $3F00, which must end up the level's shared colour.
; Entry j of the background: P+3 where j is a multiple of 4, else P + 4 + 3 * (j / 4) + j % 4 - 1.
load_palette:
    lda #HEADER_BANK
    select_bank
    bit PPUSTATUS
    lda #$3F
    sta PPUADDR
    lda #$10
    sta PPUADDR
    ldx #0
@sprites:
    lda sprite_palette, x
    sta PPUDATA
    inx
    cpx #16
    bne @sprites
    lda #$3F
    sta PPUADDR
    lda #$00
    sta PPUADDR
    ldy #H_PALETTE
    lda (header), y
    sta ptr
    iny
    lda (header), y
    sta ptr + 1
    ldx #0                      ; sub-palette
    ldy #4                      ; P + 4 + 3k
@sub:
    sty tmp
    ldy #3
    lda (ptr), y
    sta PPUDATA
    ldy tmp
    lda (ptr), y
    sta PPUDATA
    iny
    lda (ptr), y
    sta PPUDATA
    iny
    lda (ptr), y
    sta PPUDATA
    iny
    inx
    cpx #4
    bne @sub
    rts

clear_name_tables:
    bit PPUSTATUS
    lda #$20
    sta PPUADDR
    lda #$00
    sta PPUADDR
    ldx #8                      ; 8 * 256 bytes: both name tables with their attributes
    tay
@loop:
    sta PPUDATA
    iny
    bne @loop
    dex
    bne @loop
    rts

; Every tile-list entry (bank, count, first, address) until a bank byte of 0x00 or 0xFF.
load_tiles:
@entry:
    lda #HEADER_BANK
    select_bank
    ldy #0
    lda (tilelist), y
    beq @done
    cmp #$FF
    beq @done
    pha
    iny
    lda (tilelist), y
    sta count
    iny
    lda (tilelist), y
    sta first
    iny
    lda (tilelist), y
    sta ptr
    iny
    lda (tilelist), y
    sta ptr + 1
    pla
    select_bank
    ; PPU address first * 16 in the background table.
    bit PPUSTATUS
    lda first
    lsr a
    lsr a
    lsr a
    lsr a
    sta PPUADDR
    lda first
    asl a
    asl a
    asl a
    asl a
    sta PPUADDR
    jsr unpack
    lda tilelist
    clc
    adc #5
    sta tilelist
    bcc @entry
    inc tilelist + 1
    bne @entry
@done:
    rts

; `count` packed tiles from ptr into PPUDATA. Control byte C: literal H = (C >> 4) + 1 is
; followed by min(R, 16 - H) copies of itself, R = C & 15; 16 bytes a tile.
unpack:
    lda count
    beq @done
@tile:
    ldy #0
    lda (ptr), y
    jsr next
    sta control
    and #$0F
    sta run
    lda control
    lsr a
    lsr a
    lsr a
    lsr a
    clc
    adc #1
    sta control                 ; now H
    lda #16
    sta remain
    lda #0
    sta lits
@literal:
    ldy #0
    lda (ptr), y
    jsr next
    sta PPUDATA
    sta last
    inc lits
    dec remain
    beq @tile_done
    lda lits
    cmp control
    bne @literal
    ldx run
    beq @literal
@copy:
    lda last
    sta PPUDATA
    dec remain
    beq @tile_done
    dex
    bne @copy
    beq @literal
@tile_done:
    dec count
    bne @tile
@done:
    rts

next:
    inc ptr
    bne @same
    inc ptr + 1
@same:
    rts

; Reads square column `column` of the map into tiles/attrs, then writes it into its slot.
load_column:
    jsr read_column
    ; fall through
write_column:
    ; vaddr = $2000 or $2400, plus 4 * (slot & 7)
    lda column
    and #7
    asl a
    asl a
    sta vaddr
    lda column
    and #8
    lsr a                       ; 8 -> 4: $24xx
    ora #$20
    sta vaddr + 1
    lda ctrl
    ora #$04                    ; +32 steps: down a tile column
    sta PPUCTRL
    ldx #0
@tile_column:
    bit PPUSTATUS
    lda vaddr + 1
    sta PPUADDR
    lda vaddr
    sta PPUADDR
    ldy #24
@down:
    lda tiles, x
    sta PPUDATA
    inx
    dey
    bne @down
    inc vaddr
    cpx #4 * MAP_ROWS * 4
    bne @tile_column
    lda ctrl
    sta PPUCTRL
    ; attributes: NT + $3C0 + 8 * row + (slot & 7)
    lda vaddr
    sec
    sbc #4
    lsr a
    lsr a
    ora #$C0
    sta vaddr
    lda vaddr + 1
    ora #$03
    sta vaddr + 1
    ldx #0
@attr:
    bit PPUSTATUS
    lda vaddr + 1
    sta PPUADDR
    lda vaddr
    sta PPUADDR
    lda attrs, x
    sta PPUDATA
    lda vaddr
    clc
    adc #8
    sta vaddr
    inx
    cpx #MAP_ROWS
    bne @attr
    rts

; tiles[24 * c + 4 * r + t] = tile (t, c) of the square in row r of the column; attrs[r] its
; palette byte. The map is in bank 2, the squares in their own bank.
read_column:
    lda mapaddr
    clc
    adc column
    sta vaddr                   ; the cell's address, a row further each time
    lda mapaddr + 1
    adc #0
    sta vaddr + 1
    lda #0
    sta row
@row:
    lda #MAP_BANK
    select_bank
    ldy #0
    lda (vaddr), y
    ; ptr = sqaddr + 17 * square
    sta tmp
    lda #0
    sta tmp + 1
    ldx #4
@times16:
    asl tmp
    rol tmp + 1
    dex
    bne @times16
    ldy #0
    lda (vaddr), y
    clc
    adc tmp
    sta tmp
    bcc @no_carry
    inc tmp + 1
@no_carry:
    lda tmp
    clc
    adc sqaddr
    sta ptr
    lda tmp + 1
    adc sqaddr + 1
    sta ptr + 1
    lda sqbank
    select_bank
    ; 16 tile numbers row by row: tile (tr, tc) = byte 4 * tr + tc
    lda row
    asl a
    asl a
    tax                         ; 4 * r
    ldy #0
@tile_row:
    lda (ptr), y
    sta tiles, x
    iny
    lda (ptr), y
    sta tiles + 24, x
    iny
    lda (ptr), y
    sta tiles + 48, x
    iny
    lda (ptr), y
    sta tiles + 72, x
    iny
    inx
    cpy #16
    bne @tile_row
    lda (ptr), y
    ldx row
    sta attrs, x
    lda vaddr
    clc
    adc width
    sta vaddr
    bcc @next_row
    inc vaddr + 1
@next_row:
    inc row
    lda row
    cmp #MAP_ROWS
    bne @row
    rts

nmi:
    pha
    txa
    pha
    tya
    pha
    ; The scroll for this frame, then rendering on.
    bit PPUSTATUS
    lda camx + 1
    and #1
    ora ctrl
    sta PPUCTRL
    lda camx
    sta PPUSCROLL
    lda #0
    sta PPUSCROLL
    lda #$0A                    ; background on, its leftmost 8 pixels too
    sta PPUMASK
    jsr read_pad
    ; Wait for the map's last line, then off: the time below serves the name table updates.
    ldx #WAIT_OUTER
@outer:
    ldy #0
@inner:
    dey
    bne @inner
    dex
    bne @outer
    ldy #WAIT_INNER
@fine:
    dey
    bne @fine
    lda #0
    sta PPUMASK
    jsr move
    jsr follow
    pla
    tay
    pla
    tax
    pla
    rti

read_pad:
    lda #1
    sta JOYPAD1
    lda #0
    sta JOYPAD1
    ldx #8
@bit:
    lda JOYPAD1
    lsr a
    rol pad
    dex
    bne @bit
    rts

; Right (bit 0) and Left (bit 1) move camx by SPEED within 0..maxx.
move:
    lda pad
    and #$01
    beq @not_right
    lda camx
    clc
    adc #SPEED
    sta camx
    bcc @clamp
    inc camx + 1
@clamp:
    lda maxx
    cmp camx
    lda maxx + 1
    sbc camx + 1
    bcs @not_right
    lda maxx
    sta camx
    lda maxx + 1
    sta camx + 1
@not_right:
    lda pad
    and #$02
    beq @done
    lda camx
    sec
    sbc #SPEED
    sta tmp
    lda camx + 1
    sbc #0
    bcs @keep
    lda #0
    sta camx
    sta camx + 1
    rts
@keep:
    sta camx + 1
    lda tmp
    sta camx
@done:
    rts

; Keeps the name tables' 16 columns from 3 before the screen's first on: one column a frame.
follow:
    lda width
    cmp #17
    bcc @done                   ; a map of 16 columns or fewer is loaded whole
    ; target = camx / 32 - 3, within 0..width - 16
    lda camx + 1
    sta tmp + 1
    lda camx
    ldx #5
@div:
    lsr tmp + 1
    ror a
    dex
    bne @div
    sec
    sbc #3
    bcs @not_negative
    lda #0
@not_negative:
    sta tmp
    lda width
    sec
    sbc #16
    cmp tmp
    bcs @in_range
    sta tmp
@in_range:
    lda left
    cmp tmp
    beq @done
    bcs @back
    inc left
    lda left
    clc
    adc #15
    sta column
    jmp load_column
@back:
    dec left
    lda left
    sta column
    jmp load_column
@done:
    rts

irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
