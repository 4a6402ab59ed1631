#!/usr/bin/env python3
"""Builds a stored form for the Win32 controls from the Qt Designer file that
the Qt build compiles with uic, so that the form is described once.

    ui_to_win32.py FORM.ui OUTPUT.h POSITION.h

OUTPUT.h declares Ui::<class> with a pointer for each control and setupUi,
which makes the controls on a TForm: at their stored bounds (pixels at 96
dots per inch), the memos, which have no window, with theirs, with their
captions and their names for assistive technology, in the stored tab order
(the order in which they are made), with the form's caption, font and
client size. POSITION.h gives the form's place on the screen, as the Qt
build's ui_position.py gives it (common/ui_position.py writes both).

Everything in the file is known here or refused: an element, a property, a
class, a value of a form that this generator does not build ends it with an
error, so that nothing of the form is dropped unseen.
"""

import os
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import ui_position  # noqa: E402

PROGRAM = "ui_to_win32.py"

# The controls that the Win32 layer has: their class and header, whether
# they take a caption, and whether they have a window of their own.
CONTROLS = {
    "QPushButton": {"class": "TButton", "header": "TButton.h", "caption": True, "window": True},
    "TEdit": {"class": "TEdit", "header": "TEdit.h", "caption": False, "window": True},
    "TGauge": {"class": "TGauge", "header": "TGauge.h", "caption": False, "window": True},
    # A memo is a list of lines with no window: it must be hidden.
    "TMemo": {"class": "TMemo", "header": "TMemo.h", "caption": False, "window": False},
}

# The properties built, and the kind of value that each holds.
FORM_PROPERTIES = {"geometry": "rect", "windowTitle": "string", "font": "font"}
CONTROL_PROPERTIES = {
    "geometry": "rect",
    "text": "string",
    "visible": "bool",
    "accessibleName": "string",
}
# The attributes that a string may carry: none changes the text shown.
STRING_ATTRIBUTES = {"notr", "comment", "extracomment"}


def fail(message):
    ui_position.fail(message, PROGRAM)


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


def only(element, tags, where):
    """Refuses a child of element whose tag is not among tags."""
    for child in element:
        if child.tag not in tags:
            fail(f"{where}: <{child.tag}> is not built on Win32")


def properties(widget, known, where):
    """The widget's properties as a dict of name to value element, each known
    and of its kind; a dynamic property, a second one of a name or a value of
    another kind is refused."""
    props = {}
    for prop in widget.findall("property"):
        name = prop.get("name")
        if set(prop.attrib) != {"name"}:
            fail(f"{where}: property {name} with {sorted(set(prop.attrib) - {'name'})}"
                 " is not built on Win32")
        if name not in known:
            fail(f"{where}: property {name} is not built on Win32")
        if name in props:
            fail(f"{where}: property {name} is given twice")
        if len(prop) != 1 or prop[0].tag != known[name]:
            fail(f"{where}: property {name} is not a {known[name]}")
        value = prop[0]
        if value.tag == "string" and set(value.attrib) - STRING_ATTRIBUTES:
            fail(f"{where}: property {name}'s string with "
                 f"{sorted(set(value.attrib) - STRING_ATTRIBUTES)} is not built on Win32")
        if value.tag == "bool" and (value.text or "").strip() not in ("true", "false"):
            fail(f"{where}: property {name} is {value.text!r}, not true or false")
        props[name] = prop
    return props


def text_of(prop):
    return prop[0].text or ""


def control_lines(widget):
    name = widget.get("name")
    cls = widget.get("class")
    if cls not in CONTROLS:
        fail(f"{name}: class {cls} has no Win32 control")
    only(widget, {"property"}, name)
    control = CONTROLS[cls]
    win32_class = control["class"]
    props = properties(widget, CONTROL_PROPERTIES, name)
    if "text" in props and not control["caption"]:
        fail(f"{name}: a {win32_class} takes no caption")
    hidden = "visible" in props and text_of(props["visible"]).strip() == "false"
    if not control["window"] and not hidden:
        fail(f"{name}: a {win32_class} has no window and must be hidden")
    if not control["window"] and "accessibleName" in props:
        fail(f"{name}: a {win32_class} has no window to name")
    if "geometry" not in props:
        fail(f"{name}: no geometry")

    values = ["*Form", "TBounds{%d, %d, %d, %d}" % tuple(ui_position.rect_of(props["geometry"], name, PROGRAM))]
    if control["caption"]:
        values.append(wide_literal(text_of(props["text"]) if "text" in props else ""))
    lines = [f"        {name} = Form->Insert(std::make_unique<{win32_class}>({', '.join(values)}));"]
    if hidden and control["window"]:
        lines.append(f"        {name}->SetVisible(false);")
    if "accessibleName" in props:
        lines.append(
            f"        {name}->SetAccessibleName({wide_literal(text_of(props['accessibleName']))});"
        )
    return win32_class, control["header"], lines


def form_lines(form, ui_class):
    if form.get("class") != "QWidget":
        fail(f"{ui_class}: a form of class {form.get('class')} is not built on Win32")
    only(form, {"property", "widget"}, ui_class)
    props = properties(form, FORM_PROPERTIES, ui_class)
    lines = []
    if "windowTitle" in props:
        lines.append(f"        Form->SetCaption({wide_literal(text_of(props['windowTitle']))});")
    if "font" in props:
        font = props["font"][0]
        only(font, {"family", "pointsize"}, f"{ui_class}'s font")
        family = (font.findtext("family") or "").strip()
        points = (font.findtext("pointsize") or "").strip()
        if not family or not points.isdigit() or int(points) <= 0:
            fail(f"{ui_class}: a font is a family and a size in points")
        lines.append(f"        Form->SetFont({wide_literal(family)}, {int(points)});")
    # The size of the client area, as uic gives a top-level window; its place
    # goes to POSITION.h.
    if "geometry" not in props:
        fail(f"{ui_class}: the form needs one geometry, its place and size")
    _, _, width, height = ui_position.rect_of(props["geometry"], ui_class, PROGRAM)
    lines.append(f"        Form->SetClientSize({width}, {height});")
    return lines


def custom_widgets(root):
    """Refuses a custom widget that the Win32 layer does not have."""
    block = root.find("customwidgets")
    if block is None:
        return
    only(block, {"customwidget"}, "customwidgets")
    for custom in block:
        only(custom, {"class", "extends", "header"}, "customwidget")
        cls = custom.findtext("class")
        if cls not in CONTROLS:
            fail(f"custom widget {cls} has no Win32 control")


def main():
    if len(sys.argv) != 4:
        fail("usage: ui_to_win32.py FORM.ui OUTPUT.h POSITION.h")
    source, output, position_output = sys.argv[1:]
    root = ElementTree.parse(source).getroot()
    if root.tag != "ui" or set(root.attrib) - {"version"}:
        fail(f"{source}: not a form of Qt Designer's that is built on Win32")
    only(root, {"class", "widget", "customwidgets", "tabstops", "resources", "connections"}, source)
    for empty in ("resources", "connections"):
        block = root.find(empty)
        if block is not None and len(block):
            fail(f"{source}: {empty} are not built on Win32; the form's code makes its own")
    if len(root.findall("widget")) != 1:
        fail(f"{source}: one form to a file")
    ui_class, form = ui_position.form_of(root, PROGRAM)
    x, y = ui_position.form_position(form, ui_class, PROGRAM)
    custom_widgets(root)
    lines = form_lines(form, ui_class)

    controls = form.findall("widget")
    by_name = {}
    for widget in controls:
        name = widget.get("name") or ""
        if not name.isidentifier() or name in by_name:
            fail(f"{ui_class}: a control needs a name of its own, not {name!r}")
        by_name[name] = widget
    # The tab order is the order in which the controls are made; those
    # outside it follow in the order of the file.
    tabstops = root.find("tabstops")
    order = []
    if tabstops is not None:
        only(tabstops, {"tabstop"}, "tabstops")
        order = [(t.text or "").strip() for t in tabstops]
    for name in order:
        if name not in by_name:
            fail(f"tab stop {name} is no control of the form")
        if order.count(name) > 1:
            fail(f"tab stop {name} is given twice")
    order += [name for name in by_name if name not in order]

    members = []
    headers = {"TForm.h"}
    for name in order:
        win32_class, header, made = control_lines(by_name[name])
        headers.add(header)
        members.append(f"    {win32_class}* {name} = nullptr;")
        lines += made

    include_lines = "".join(f'#include "{h}"\n' for h in sorted(headers))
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
    ui_position.write(output, text)
    ui_position.write(position_output, ui_position.position_header(source, ui_class, x, y))


if __name__ == "__main__":
    main()
