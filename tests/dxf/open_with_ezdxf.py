"""Opens a DXF file that the program wrote with ezdxf, a real DXF reader, and
checks that its audit finds no error and that it holds one LINE on layer "0"
for each examined G-code line from the first coordinate word on, joined end
to start.

usage: open_with_ezdxf.py PROGRAM.cnc DRAWING.dxf
"""
import re
import sys

import ezdxf


def expected_line_count(cnc_name):
    with open(cnc_name, "rb") as cnc:
        lines = re.split(rb"\r\n|\r|\n", cnc.read())
    if lines and lines[-1] == b"":
        lines.pop()
    examined = lines[1:]
    for index, line in enumerate(examined):
        if re.search(rb"[XYZ]", line):
            return len(examined) - index
    return 0


def main(cnc_name, dxf_name):
    doc = ezdxf.readfile(dxf_name)
    auditor = doc.audit()
    lines = doc.modelspace().query("LINE")
    expected = expected_line_count(cnc_name)
    problems = [f"audit: {error.message}" for error in auditor.errors[:5]]
    if len(lines) != expected:
        problems.append(f"{len(lines)} LINEs, expected {expected}")
    if {line.dxf.layer for line in lines} - {"0"}:
        problems.append("a LINE off layer 0")
    if len(lines) and tuple(lines[0].dxf.start) != (0.0, 0.0, 0.0):
        problems.append("the first LINE does not start at the origin")
    for previous, line in zip(lines, lines[1:]):
        if tuple(previous.dxf.end) != tuple(line.dxf.start):
            problems.append("a LINE does not start where the one before it ends")
            break
    print(f"{dxf_name}: {len(lines)} LINEs" + ("; " + "; ".join(problems) if problems else ""))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
