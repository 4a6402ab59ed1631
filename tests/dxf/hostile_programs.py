"""Writes G-code programs of random words, comments, expressions and numbers
of every length, as no CAM system would: their drawings must still hold
numbers only. The same seed gives the same programs.

usage: hostile_programs.py FOLDER COUNT
"""
import random
import sys

PIECES = [
    "X", "Y", "Z", "X", "Y", "Z", "F", "A", "E", "I", "J", "G1", "M3", "N10",
    " ", " ", "\t", "+", "-", ".", "..", "*", "=", "(", ")", ";", "[", "]",
    "#<zscale>", "TYPE:WALL-OUTER", "ZMIN=-13.3", "\xcf\xf0\xee", "\xff\xfe",
]


def number(rng):
    digits = "".join(rng.choice("0123456789") for _ in range(rng.choice([1, 3, 8, 40])))
    shape = rng.randrange(6)
    if shape == 0:
        return "0" * rng.randrange(1, 400) + digits
    if shape == 1:  # near the largest double: the longer ones do not fit
        return "1" + "0" * rng.randrange(305, 330)
    if shape == 2:
        return "." + digits
    if shape == 3:
        return digits + "." + digits
    return digits


def line(rng):
    pieces = []
    for _ in range(rng.randrange(0, 14)):
        pieces.append(number(rng) if rng.randrange(3) == 0 else rng.choice(PIECES))
    return "".join(pieces)[:4000]  # a line is read up to its 4,096th character


def main(folder, count):
    rng = random.Random(1313)
    for index in range(int(count)):
        lines = [line(rng) for _ in range(rng.randrange(200, 2000))]
        breaks = [rng.choice(["\n", "\r\n", "\r"]) for _ in lines]
        text = "".join(l + b for l, b in zip(lines, breaks))
        with open(f"{folder}/hostile{index}.cnc", "wb") as out:
            out.write(text.encode("latin-1"))


if __name__ == "__main__":
    main(*sys.argv[1:3])
