"""Reads and drives the running program through AT-SPI, as a screen reader
does: the window's controls with their roles, names and the gauge's value;
an error box's text; a program chosen in the file dialog and converted, the
gauge's announcements during the run and the completion box's text. The
message boxes' X window hints are read with xprop while they are open.

usage: at_spi_window.py PROGRAM.cnc
Exits non-zero, saying why, at the first thing that differs.
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib


def fail(message):
    sys.exit("FAIL: " + message)


def pump(seconds, condition):
    """Dispatches AT-SPI events until condition() gives a true value, which
    is returned, for at most the given seconds."""
    deadline = time.time() + seconds
    context = GLib.MainContext.default()
    while time.time() < deadline:
        while context.pending():
            context.iteration(False)
        try:
            result = condition()
        except Exception:  # an object that went away while it was asked for
            result = None
        if result:
            return result
        time.sleep(0.05)
    return None


def role(node):
    """The node's role by the name of pyatspi's constant for it ("push button"
    for ROLE_PUSH_BUTTON): AT-SPI's own names for roles differ between its
    releases (2.56 calls a push button "button")."""
    return str(pyatspi.role.Role(int(node.getRole())))[len("ROLE_"):].lower().replace("_", " ")


def children(node):
    return [child for child in node if child is not None]


def tree(node):
    """The node and its descendants, without the items of lists and tables."""
    yield node
    if role(node) not in ("table", "tree", "list", "tree table"):
        for child in children(node):
            yield from tree(child)


def seen(node):
    return f"{role(node)} '{node.name}'"


def press(button):
    pump(10, lambda: button.getState().contains(pyatspi.STATE_ENABLED))
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        fail(f"{seen(button)} cannot be pressed: {names}")
    action.doAction(names.index("Press"))


def window(app, role_name, name):
    for child in children(app):
        if (role(child) == role_name and child.name == name
                and child.getState().contains(pyatspi.STATE_SHOWING)):
            return child
    return None


def box_hints(title):
    """The X window hints of the message box: its Motif functions and
    whether its smallest and largest sizes are the same."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                           capture_output=True, text=True).stdout.split()
    if not found:
        fail(f"no X window for the box {title}")
    motif = subprocess.run(["xprop", "-id", found[0], "_MOTIF_WM_HINTS"],
                           capture_output=True, text=True).stdout
    normal = subprocess.run(["xprop", "-id", found[0], "WM_NORMAL_HINTS"],
                            capture_output=True, text=True).stdout
    flags, functions = [int(word, 16) for word in motif.split("=")[1].split(",")[:2]]
    sizes = {line.split(":")[0].strip(): line.split(":")[1].strip()
             for line in normal.splitlines() if "size:" in line}
    return flags, functions, sizes


def expect_box(app, title, expected):
    box = pump(20, lambda: window(app, "dialog", title))
    if not box:
        fail(f"no dialog '{title}' for AT-SPI")
    shown = [seen(node) for node in tree(box)][1:]
    if shown != expected:
        fail(f"the box shows {shown}, expected {expected}")
    flags, functions, sizes = box_hints(title)
    minimise, maximise = 1 << 3, 1 << 4
    if not flags & 1 or functions & (minimise | maximise | 1):
        fail(f"the box may be minimised or maximised: Motif functions {functions:#x}")
    if sizes.get("program specified minimum size") != sizes.get("program specified maximum size"):
        fail(f"the box can be resized: {sizes}")
    return box


def main():
    program = sys.argv[1]
    announced = []

    def on_value(event):
        if role(event.source) == "progress bar":
            announced.append(event.source.name)

    pyatspi.Registry.registerEventListener(on_value, "object:property-change:accessible-value")

    def application():
        for app in children(pyatspi.Registry.getDesktop(0)):
            if app.name == "quellor":
                return app
        return None

    app = pump(30, application) or fail("the program never joined the accessibility bus")
    frame = pump(10, lambda: window(app, "frame", "Quellor 3D")) or fail("no frame 'Quellor 3D'")
    controls = [seen(control) for control in children(frame)]
    expected = ["text 'Program file'", "push button 'Open_File'", "push button 'Convert'",
                "progress bar 'Conversion progress'"]
    if controls != expected:
        fail(f"the window offers {controls}, expected {expected}")
    path_box, open_file, convert, gauge = children(frame)
    value = gauge.queryValue()
    if (value.currentValue, value.minimumValue, value.maximumValue) != (0, 0, 100):
        fail(f"the gauge reads {value.currentValue} in {value.minimumValue}..{value.maximumValue}")
    print("ok: the window offers", ", ".join(controls), "; the gauge reads 0 of 0..100")

    # No program chosen: the drawing's name is empty and cannot be created.
    press(convert)
    box = expect_box(app, "quellor", ["image 'Error'",
                                      "label 'Cannot create file \"\". No such file or directory.'",
                                      "push button 'OK'"])
    press(next(node for node in tree(box) if node.name == "OK"))
    pump(10, lambda: window(app, "dialog", "quellor") is None)
    print("ok: the error box reads its icon, its text and its button, and cannot be maximised")

    press(open_file)
    dialog = pump(20, lambda: window(app, "dialog", "Open")) or fail("no file dialog")
    nodes = list(tree(dialog))
    name_box = next(n for n in nodes if role(n) == "text" and n.name == "File name:")
    name_box.queryEditableText().setTextContents(program)
    press(next(n for n in nodes if role(n) == "push button" and n.name == "Open"))
    pump(10, lambda: window(app, "dialog", "Open") is None)
    shown_path = path_box.queryText().getText(0, -1)
    if shown_path != program:
        fail(f"the path box reads '{shown_path}'")

    press(convert)
    box = expect_box(app, "quellor", ["label 'Процесс завершен успешно'", "push button 'OK'"])
    pump(2, lambda: False)  # the announcements of the run arrive after it
    if gauge.queryValue().currentValue != 100:
        fail(f"the gauge reads {gauge.queryValue().currentValue} after the run")
    if announced != ["Conversion progress"] * 3:
        fail(f"the gauge announced {len(announced)} values, expected 3 (50, 75 and 100%)")
    press(next(node for node in tree(box) if node.name == "OK"))
    print("ok: the path box reads the program; the run announced 3 values and ended at 100;"
          " the completion box reads its text")


main()
