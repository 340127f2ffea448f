#!/usr/bin/env python3
"""Draws the image viewer's cursors and tool bar picture into res/images from the pixel art
below ('#' black, '.' white, 'o' grey, ' ' clear). Run again after changing a drawing."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "res", "images")
COLOURS = {"#": (0, 0, 0, 255), ".": (255, 255, 255, 255), "o": (128, 128, 128, 255), " ": (0, 0, 0, 0),
           "b": (40, 80, 200, 255)}


def png(rows):
    width, height = len(rows[0]), len(rows)
    raw = b"".join(b"\0" + b"".join(bytes(COLOURS[c]) for c in row) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def cur(rows, hot):
    data = png(rows)
    header = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", len(rows[0]), len(rows), 0, 0, hot[0], hot[1], len(data), 6 + 16)
    return header + entry + data


def art(text):
    rows = [line.ljust(16)[:16] for line in text.strip("\n").split("\n")]
    return rows + [" " * 16] * (16 - len(rows))


CURSORS = {
    "zoomer-open-hand": ((8, 8), """
      ##
   ## #..###
  #..##..#..#
  #..##..#..# #
   #..#..#..##.#
   #..#..#..#..#
 ## #.......#..#
#..##..........#
#...#.........#
 #............#
  #...........#
  #..........#
   #.........#
    #.......#
     #......#
"""),
    "zoomer-closed-hand": ((8, 8), """


    ## ## ##
   #..#..#..##
   #.........#.#
    #..........#
   ##..........#
  #............#
  #...........#
   #..........#
    #........#
     #......#
     #......#
"""),
    "zoomer-zoom-in": ((6, 6), """
   ####
  #....#
 #..#...#
#...#....#
#.#####..#
#...#....#
 #..#...#
  #....#
   #####.#
        #.#
         #.#
          #.#
           ##
"""),
    "zoomer-zoom-out": ((6, 6), """
   ####
  #....#
 #.......#
#........#
#.#####..#
#........#
 #......#
  #....#
   #####.#
        #.#
         #.#
          #.#
           ##
"""),
    "zoomer-measure": ((7, 7), """
       #
       #
       #
       #
       #
       #

####### #######

       #
       #  ####
       #  #  #
       #  #  #
       #  ####
"""),
    "zoomer-origin": ((7, 7), """
       #
       #
       #
       #
       #
       #
      ...
###### . ######
      ...
       #
       #
       #
       #
       #
       #
"""),
    "zoomer-dropper": ((1, 14), """
            ##
           ####
          #####
         ####
        #.##
       #..#
      #..#
     #..#
    #..#
   #..#
  #..#
 #..#
 ##
#
"""),
    "crop-corner-nwse": ((7, 7), """
#####
##.#
#.#
##.#
#  #.#
    #.#
     #.#
      #.#
       #.#  #
        #.###
         #.##
        #.#.#
       #####
"""),
    "crop-corner-nesw": ((7, 7), """
         #####
          #.##
           #.#
          #.##
         #.#  #
        #.#
       #.#
      #.#
  #  #.#
  ###.#
  ##.#
  #.#.#
   #####
"""),
    "crop-side-ns": ((7, 7), """
       #
      #.#
     #...#
    #.....#
    ###.###
      #.#
      #.#
      #.#
      #.#
      #.#
    ###.###
    #.....#
     #...#
      #.#
       #
"""),
    "crop-side-we": ((7, 7), """




    #       #
   ##       ##
  #.#########.#
 #.............#
  #.#########.#
   ##       ##
    #       #
"""),
    "crop-inside": ((7, 7), """
       #
      #.#
     #...#
       #
   #   #   #
  ##   #   ##
 #.#########.#
  ##   #   ##
   #   #   #
       #
     #...#
      #.#
       #
"""),
    "crop-spare": ((0, 0), """
#
##
#.#
#..#
#...#
#....#
#.....#
#......#
#...####
#.#.#
## #.#
    #.#
     ##
"""),
}

# The viewer tool bar: Measure, Pan, Zoom, Dropper, 16 x 15 each.
TOOLS = [
    """
................
.##.##.##.##.##.
.#............#.
................
.#............#.
.#............#.
................
.#............#.
.#............#.
................
.#............#.
.##.##.##.##.##.
................
................
................
""", """
................
.......##.......
....##.#o###....
...#oo##o#oo#...
...#oo##o#oo#.#.
....#o#o#o#o##o#
..##.#ooooo#oo#.
.#oo##ooooooooo#
.#ooo#ooooooooo#
..#ooooooooooo#.
...#oooooooooo#.
...#ooooooooo#..
....#ooooooo#...
.....#oooooo#...
................
""", """
................
....####........
...#oooo#.......
..#oooooo#......
.#oooooooo#.....
.#oooooooo#.....
.#oooooooo#.....
.#oooooooo#.....
..#oooooo#......
...#####.##.....
.........###....
..........###...
...........###..
............##..
................
""", """
................
.............##.
............####
...........####.
..........####..
.........#b##...
........#bb#....
.......#bb#.....
......#bb#......
.....#bb#.......
....#bb#........
...#bb#.........
...##...........
..#.............
................
"""]


def main():
    for name, (hot, text) in CURSORS.items():
        with open(os.path.join(OUT, name + ".cur"), "wb") as f:
            f.write(cur(art(text), hot))
    strips = [[line.ljust(16)[:16] for line in t.strip("\n").split("\n")][:15] for t in TOOLS]
    rows = ["".join(strip[y] for strip in strips) for y in range(15)]
    with open(os.path.join(OUT, "zoomer-tools.png"), "wb") as f:
        f.write(png(rows))


if __name__ == "__main__":
    main()
