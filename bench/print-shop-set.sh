#!/bin/sh
# Writes the print-shop set into a folder: the jobs that take a print shop's
# time, beside the corpus files.
#
#   large-image.eps  a 33 x 80 in page: one CMYK image over the whole page
#                    (3000 x 7200 samples, 86 MB of rows) and 400 tinted boxes
#   tigers.eps       a 1.3 x 2 m page of 54 tigers (tiger.eps of the corpus, 6 x 9)
#   pages20.ps       20 letter pages of text, tints, curves and a small image each
#   pages20.pdf      the same pages distilled by Ghostscript (ps2pdf)
#
#   bench/print-shop-set.sh FOLDER [small]
#
# "small" writes the same jobs scaled down for tests: a 10 x 24 in image page of
# 600 x 1440 samples (3.5 MB of rows, past the display list's threshold), 6
# tigers (3 x 2) and 4 pages.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1
size=${2:-full}
corpus=${TESS_CORPUS_DIR:-$root/../shared/corpus}
mkdir -p "$out"

if [ "$size" = small ]; then
    width_in=10 height_in=24 samples_w=600 samples_h=1440
    tiger_columns=3 tiger_rows=2 pages=4
else
    width_in=33 height_in=80 samples_w=3000 samples_h=7200
    tiger_columns=6 tiger_rows=9 pages=20
fi

# The image page: sixteen different rows in turn, so the file stays small.
cat >"$out/large-image.eps" <<EOF
%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 $((width_in * 72)) $((height_in * 72))
%%EndComments
/w $samples_w def /h $samples_h def
/rows 16 array def
0 1 15 {
    /r exch def
    /s w 4 mul string def
    0 1 w 1 sub {
        /x exch def
        s x 4 mul x r 16 mul add 255 and put
        s x 4 mul 1 add x 3 idiv r 8 mul add 255 and put
        s x 4 mul 2 add 255 x 5 idiv r add 255 and sub put
        s x 4 mul 3 add r 16 mul put
    } for
    rows r s put
} for
/n 0 def
gsave
$((width_in * 72)) $((height_in * 72)) scale
w h 8 [w 0 0 h neg 0 h] { rows n 16 mod get /n n 1 add def } false 4 colorimage
grestore
0 1 399 {
    /i exch def
    i 20 mod 100 div i 7 mod 10 div 0.3 i 3 mod 3 div setcmykcolor
    i 20 mod 118 mul 10 add i 20 idiv 288 mul 10 add 100 250 rectfill
} for
showpage
%%EOF
EOF

# The tigers: each clipped to a cell of 614 x 630 points (its background fills
# the clip), its own showpage taken away.
{
    echo '%!PS-Adobe-3.0 EPSF-3.0'
    echo "%%BoundingBox: 0 0 $((tiger_columns * 614)) $((tiger_rows * 630))"
    echo '%%EndComments'
    row=0
    while [ "$row" -lt "$tiger_rows" ]; do
        column=0
        while [ "$column" -lt "$tiger_columns" ]; do
            echo "save /showpage {} def $((column * 614)) $((row * 630)) 614 630 rectclip"
            echo "$((column * 614 + 32 - 17)) $((row * 630 + 31 - 171)) translate"
            grep -v '^%%' "$corpus/tiger.eps"
            echo 'restore'
            column=$((column + 1))
        done
        row=$((row + 1))
    done
    echo 'showpage'
    echo '%%EOF'
} >"$out/tigers.eps"

# The pages: a heading, body text, tinted boxes, curves and a small image.
{
    echo '%!PS-Adobe-3.0'
    echo "%%Pages: $pages"
    echo '%%EndComments'
    echo '/Times-Roman findfont 11 scalefont /body exch def'
    echo '/Helvetica-Bold findfont 24 scalefont /head exch def'
    echo '/line (Print shops send pages of text, tints, curves and pictures, one after another.) def'
    page=1
    while [ "$page" -le "$pages" ]; do
        echo "%%Page: $page $page"
        echo "0 0 0 1 setcmykcolor head setfont 72 720 moveto (Page $page of $pages) show"
        echo 'body setfont 0 1 39 { /i exch def 72 690 i 14 mul sub moveto line show } for'
        echo "0 1 11 { /i exch def i 12 div $page 20 div 0.2 0 setcmykcolor 72 i 40 mul add 72 36 100 rectfill } for"
        echo "0.8 0.1 0 0 setcmykcolor 3 setlinewidth 72 200 moveto 0 1 9 { /i exch def 120 i 40 mul add 320 160 i 40 mul add 120 200 i 40 mul add 200 curveto } for stroke"
        echo "gsave 400 180 translate 140 120 scale 16 16 8 [16 0 0 -16 0 16] { /s 768 string def 0 1 767 { s exch dup $page mul 255 and put } for s } false 3 colorimage grestore"
        echo 'showpage'
        page=$((page + 1))
    done
    echo '%%EOF'
} >"$out/pages20.ps"

ps2pdf "$out/pages20.ps" "$out/pages20.pdf"
