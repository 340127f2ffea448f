#!/bin/sh
# Writes the pathological pages into a folder: jobs small on disk whose pages
# cost far more than their size suggests. All on US Letter.
#
#   image-runs.ps      a 100000 x 100000 1-bit image whose rows a procedure
#                      makes, rows of long runs
#   image-varied.ps    the same image with varied rows (pseudo-random bytes)
#   fills.ps           a million small fills in 256 grays
#   fills-colours.ps   a million small fills, each in a CMYK colour of its own
#   text.ps            10000 text strings in the 35 base fonts
#   image.pdf          a 100000 x 100000 1-bit image of a PDF file (Flate)
#   path.ps            one filled path of a million points round a circle
#   clipped-images.ps  50000 small images, each clipped to a circle
#
#   bench/pathological-set.sh FOLDER [small]
#
# "small" writes the images at 20000 x 20000 samples and a tenth of the objects.
set -eu
out=$1
size=${2:-full}
mkdir -p "$out"
if [ "$size" = small ]; then
    samples=20000 fills=316 texts=1000 points=100000 clips=5000
else
    samples=100000 fills=1000 texts=10000 points=1000000 clips=50000
fi

# The procedure images: each row is a window on a string of two rows, moved
# along it from row to row, so no two neighbouring rows are the same.
image_page() {  # fill-procedure -> page
    cat <<EOF
%!PS
/w $samples def /h $samples def
/bytes w 7 add 8 idiv def
/src bytes 2 mul string def
/seed 12345 def
$1
/row 0 def
gsave 612 792 scale
w h 1 [w 0 0 h neg 0 h] { src row 7919 mul bytes mod bytes getinterval /row row 1 add def } image
grestore
showpage
EOF
}
# Runs of 250 to 4000 bytes (2000 to 32000 samples), black and white in turn.
image_page '/i 0 def /ink 0 def
{ i src length ge { exit } if
  /n seed 1103515245 mul 12345 add 16#7fffffff and dup /seed exch def -16 bitshift 3751 mod 250 add def
  i 1 i n add src length min 1 sub { src exch ink put } for
  /i i n add def /ink 255 ink sub def } loop' >"$out/image-runs.ps"
image_page '0 1 src length 1 sub {
  src exch seed 1103515245 mul 12345 add 16#7fffffff and dup /seed exch def -16 bitshift 255 and put } for' \
    >"$out/image-varied.ps"

cat >"$out/fills.ps" <<EOF
%!PS
/n $fills def /step 540 n div def
0 1 n 1 sub { /y exch def
  0 1 n 1 sub { /x exch def
    x y add 255 and 255 div setgray
    x step mul 36 add y step mul 126 add step 0.8 mul dup rectfill } for } for
showpage
EOF

cat >"$out/fills-colours.ps" <<EOF
%!PS
/n $fills def /step 540 n div def /last n 1 sub 1 max def
0 1 n 1 sub { /y exch def
  0 1 n 1 sub { /x exch def
    x last div y last div 0 0.2 setcmykcolor
    x step mul 36 add y step mul 126 add step 0.8 mul dup rectfill } for } for
showpage
EOF

cat >"$out/text.ps" <<EOF
%!PS
/fonts [ /AvantGarde-Book /AvantGarde-BookOblique /AvantGarde-Demi /AvantGarde-DemiOblique
  /Bookman-Demi /Bookman-DemiItalic /Bookman-Light /Bookman-LightItalic /Courier /Courier-Bold
  /Courier-BoldOblique /Courier-Oblique /Helvetica /Helvetica-Bold /Helvetica-BoldOblique
  /Helvetica-Narrow /Helvetica-Narrow-Bold /Helvetica-Narrow-BoldOblique /Helvetica-Narrow-Oblique
  /Helvetica-Oblique /NewCenturySchlbk-Bold /NewCenturySchlbk-BoldItalic /NewCenturySchlbk-Italic
  /NewCenturySchlbk-Roman /Palatino-Bold /Palatino-BoldItalic /Palatino-Italic /Palatino-Roman
  /Symbol /Times-Bold /Times-BoldItalic /Times-Italic /Times-Roman /ZapfChancery-MediumItalic
  /ZapfDingbats ] def
/seed 1 def
/rand { seed 1103515245 mul 12345 add 16#7fffffff and dup /seed exch def -16 bitshift } def
0 1 $texts 1 sub { /i exch def
  fonts i fonts length mod get findfont rand 20 mod 4 add scalefont setfont
  rand 256 mod 255 div setgray
  rand 560 mod 10 add rand 770 mod 10 add moveto (Pathological page text) show } for
showpage
EOF

# The PDF image: sixteen rows of long runs in turn, compressed as one stream.
python3 - "$out/image.pdf" "$samples" <<'EOF'
import sys, zlib
path, n = sys.argv[1], int(sys.argv[2])
row_bytes = (n + 7) // 8
rows = [bytes(((x // (97 + 13 * r)) % 2) * 255 for x in range(row_bytes)) for r in range(16)]
z = zlib.compressobj(9)
data = bytearray()
for y in range(0, n, 16):
    data += z.compress(b"".join(rows[: min(16, n - y)]))
data += z.flush()
content = b"q 612 0 0 792 0 0 cm /Im Do Q"
objects = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
    b"/Resources << /XObject << /Im 5 0 R >> >> >>",
    b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 1 /ColorSpace /DeviceGray "
    b"/Filter /FlateDecode /Length %d >>\nstream\n" % (n, n, len(data)) + bytes(data) + b"\nendstream",
]
pdf = bytearray(b"%PDF-1.4\n")
offsets = []
for i, body in enumerate(objects, 1):
    offsets.append(len(pdf))
    pdf += b"%d 0 obj\n" % i + body + b"\nendobj\n"
xref = len(pdf)
pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
pdf += b"".join(b"%010d 00000 n \n" % o for o in offsets)
pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open(path, "wb").write(pdf)
EOF

# The path: a million points round a circle whose radius wavers, filled.
cat >"$out/path.ps" <<EOF
%!PS
/n $points def
306 396 translate
250 0 moveto
1 1 n 1 sub { /i exch def
  i 360 mul n div /a exch def 250 i 7 mod add a cos mul 250 i 7 mod add a sin mul lineto } for
closepath fill
showpage
EOF

cat >"$out/clipped-images.ps" <<EOF
%!PS
/img 8 8 mul string def
0 1 63 { img exch dup 37 mul 255 and put } for
/n $clips def /cols 250 def /step 540 cols div def
0 1 n 1 sub { /i exch def
  gsave
  i cols mod step mul 36 add i cols idiv step mul 36 add translate
  newpath step 2 div dup dup 0 360 arc clip newpath
  step step scale
  8 8 8 [8 0 0 -8 0 8] img image
  grestore } for
showpage
EOF
