#!/usr/bin/env python3
"""Builds a stored form for the Win32 controls from the Qt Designer file that
the Qt build compiles with uic, so that the form is described once.

    ui_to_win32.py FORM.ui OUTPUT.h

OUTPUT.h declares Ui::<class> with a pointer for each control and setupUi,
which makes the controls on a TForm: at their stored bounds (pixels at 96
dots per inch), with their captions and their names for assistive
technology, in the stored tab order (the order in which they are made), with
the form's caption, font and client size. A
property or a class that this generator does not know ends it with an error:
nothing of the form is dropped unseen.
"""

import sys
import xml.etree.ElementTree as ElementTree

# The controls that the Win32 layer has, with the arguments of their
# constructors after the parent: "bounds", "text" (the caption).
CONTROLS = {
    "QPushButton": ("TButton", "TButton.h", ["bounds", "text"]),
    "TEdit": ("TEdit", "TEdit.h", ["bounds"]),
    "TGauge": ("TGauge", "TGauge.h", ["bounds"]),
    # A memo is a list of lines with no window: it must be hidden.
    "TMemo": ("TMemo", "TMemo.h", []),
}


def fail(message):
    sys.exit(f"ui_to_win32.py: {message}")


def wide_literal(text):
    """text as a C++ wide string literal, every character outside printable
    ASCII as a universal character name, whatever the source's encoding."""
    out = []
    for character in text:
        code = ord(character)
        if character in '"\\':
            out.append("\\" + character)
        elif 0x20 <= code < 0x7F:
            out.append(character)
        elif code <= 0xFFFF:
            out.append(f"\\u{code:04X}")
        else:
            out.append(f"\\U{code:08X}")
    return 'L"' + "".join(out) + '"'


def properties(widget):
    """The widget's own properties as a dict of name to element."""
    return {p.get("name"): p for p in widget.findall("property")}


def geometry(prop):
    rect = prop.find("rect")
    return [int(rect.findtext(k)) for k in ("x", "y", "width", "height")]


def text_of(prop):
    value = prop.find("string")
    if value is None:
        fail(f"property {prop.get('name')} is not a string")
    return value.text or ""


def control_lines(widget, ui_class):
    name = widget.get("name")
    cls = widget.get("class")
    if cls not in CONTROLS:
        fail(f"{name}: class {cls} has no Win32 control")
    win32_class, _, arguments = CONTROLS[cls]
    props = properties(widget)
    unknown = set(props) - {"geometry", "text", "visible", "accessibleName"}
    if unknown:
        fail(f"{name}: properties {sorted(unknown)} are not built on Win32")
    if "text" in props and "text" not in arguments:
        fail(f"{name}: a {win32_class} takes no caption")
    visible = props.get("visible")
    hidden = visible is not None and visible.findtext("bool") == "false"
    if not arguments and not hidden:
        fail(f"{name}: a {win32_class} has no window and must be hidden")
    if not arguments and "accessibleName" in props:
        fail(f"{name}: a {win32_class} has no window to name")

    values = []
    for argument in arguments:
        if argument == "bounds":
            if "geometry" not in props:
                fail(f"{name}: no geometry")
            values.append("TBounds{%d, %d, %d, %d}" % tuple(geometry(props["geometry"])))
        elif argument == "text":
            values.append(wide_literal(text_of(props["text"]) if "text" in props else ""))
    made = ", ".join(["*Form"] + values)
    lines = [f"        {name} = Form->Insert(std::make_unique<{win32_class}>({made}));"]
    if hidden and arguments:
        lines.append(f"        {name}->SetVisible(false);")
    if "accessibleName" in props:
        lines.append(
            f"        {name}->SetAccessibleName({wide_literal(text_of(props['accessibleName']))});"
        )
    return win32_class, lines


def main():
    if len(sys.argv) != 3:
        fail("usage: ui_to_win32.py FORM.ui OUTPUT.h")
    source, output = sys.argv[1], sys.argv[2]
    root = ElementTree.parse(source).getroot()
    ui_class = root.findtext("class")
    form = root.find("widget")
    if form is None or not ui_class:
        fail(f"{source}: no form")

    lines = []
    props = properties(form)
    unknown = set(props) - {"geometry", "windowTitle", "font"}
    if unknown:
        fail(f"{ui_class}: form properties {sorted(unknown)} are not built on Win32")
    if "windowTitle" in props:
        lines.append(f"        Form->SetCaption({wide_literal(text_of(props['windowTitle']))});")
    if "font" in props:
        font = props["font"].find("font")
        extra = {child.tag for child in font} - {"family", "pointsize"}
        if extra:
            fail(f"{ui_class}: font settings {sorted(extra)} are not built on Win32")
        family = font.findtext("family") or ""
        points = int(font.findtext("pointsize") or 0)
        lines.append(f"        Form->SetFont({wide_literal(family)}, {points});")
    if "geometry" in props:
        # As uic does for a top-level window: the size of its client area;
        # the form's own code places it.
        _, _, width, height = geometry(props["geometry"])
        lines.append(f"        Form->SetClientSize({width}, {height});")

    controls = form.findall("widget")
    by_name = {w.get("name"): w for w in controls}
    if form.find("layout") is not None or any(w.find("widget") is not None for w in controls):
        fail(f"{ui_class}: layouts and nested widgets are not built on Win32")
    # The tab order is the order in which the controls are made; those
    # outside it follow in the order of the file.
    order = [t.text for t in root.findall("tabstops/tabstop")]
    for name in order:
        if name not in by_name:
            fail(f"tab stop {name} is no control of the form")
    order += [w.get("name") for w in controls if w.get("name") not in order]

    members = []
    headers = set()
    for name in order:
        win32_class, made = control_lines(by_name[name], ui_class)
        headers.add(CONTROLS[by_name[name].get("class")][1])
        members.append(f"    {win32_class}* {name} = nullptr;")
        lines += made

    connections = root.find("connections")
    if connections is not None and len(connections):
        fail(f"{ui_class}: connections are not built on Win32; the form's code wires its handlers")

    include_lines = "".join(f'#include "{h}"\n' for h in sorted(headers | {"TForm.h"}))
    text = (
        f"// Made from {source.rsplit('/', 1)[-1]} by ui_to_win32.py: edit the form, not this file.\n"
        "#pragma once\n\n"
        f"{include_lines}\n"
        "#include <memory>\n\n"
        "namespace Ui {\n\n"
        f"class {ui_class} {{\n"
        "public:\n"
        + "\n".join(members)
        + "\n\n"
        "    void setupUi(TForm* Form) {\n"
        + "\n".join(lines)
        + "\n    }\n"
        "};\n\n"
        "} // namespace Ui\n"
    )
    with open(output, "w", encoding="ascii", newline="\n") as out:
        out.write(text)


if __name__ == "__main__":
    main()
