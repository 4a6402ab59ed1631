#!/usr/bin/env python3
"""Writes where a stored form places its window, for both systems' builds.

    ui_position.py FORM.ui OUTPUT.h

uic's setupUi sizes a top-level window but does not place it, so the x and
y of the form's geometry would be lost on Qt: OUTPUT.h gives them as
Ui::<class>Position::Left and ::Top, which the form's own code applies. The
Windows build writes the same header from ui_to_win32.py, which takes the
rest of the form. A geometry that is not four whole numbers, or a form
without one, ends it with an error.
"""

import sys
import xml.etree.ElementTree as ElementTree

RECT_FIELDS = ("x", "y", "width", "height")


def fail(message, program="ui_position.py"):
    sys.exit(f"{program}: {message}")


def rect_of(prop, where, program="ui_position.py"):
    """The x, y, width and height of a geometry property; anything else in it
    is refused."""
    rect = prop.find("rect")
    if rect is None or len(prop) != 1:
        fail(f"{where}: a geometry is a rect and nothing else", program)
    fields = [child.tag for child in rect]
    if sorted(fields) != sorted(RECT_FIELDS):
        fail(f"{where}: a rect has x, y, width and height, not {fields}", program)
    values = []
    for field in RECT_FIELDS:
        text = (rect.findtext(field) or "").strip()
        if not text.lstrip("-").isdigit():
            fail(f"{where}: {field} {text!r} is not a whole number", program)
        values.append(int(text))
    if values[2] <= 0 or values[3] <= 0:
        fail(f"{where}: a size of {values[2]} x {values[3]} shows nothing", program)
    return values


def form_of(root, program="ui_position.py"):
    """The form's class and its widget element."""
    ui_class = root.findtext("class")
    form = root.find("widget")
    if form is None or not ui_class:
        fail("no form", program)
    return ui_class, form


def form_position(form, ui_class, program="ui_position.py"):
    geometry = [p for p in form.findall("property") if p.get("name") == "geometry"]
    if len(geometry) != 1:
        fail(f"{ui_class}: the form needs one geometry, its place and size", program)
    x, y, _, _ = rect_of(geometry[0], ui_class, program)
    return x, y


def position_header(source, ui_class, x, y):
    return (
        f"// Made from {source.rsplit('/', 1)[-1]}: edit the form, not this file.\n"
        "#pragma once\n\n"
        "namespace Ui {\n\n"
        "// Where the stored form places the window's top left corner on the\n"
        "// screen, which setupUi leaves to the form's own code.\n"
        f"struct {ui_class}Position {{\n"
        f"    static constexpr int Left = {x};\n"
        f"    static constexpr int Top = {y};\n"
        "};\n\n"
        "} // namespace Ui\n"
    )


def write(output, text):
    with open(output, "w", encoding="ascii", newline="\n") as out:
        out.write(text)


def main():
    if len(sys.argv) != 3:
        fail("usage: ui_position.py FORM.ui OUTPUT.h")
    source, output = sys.argv[1], sys.argv[2]
    ui_class, form = form_of(ElementTree.parse(source).getroot())
    x, y = form_position(form, ui_class)
    write(output, position_header(source, ui_class, x, y))


if __name__ == "__main__":
    main()
