#!/usr/bin/env bash
# The Win32 form is made from the stored form that Qt's build compiles:
# ui_to_win32.py makes it from app/TForm1.ui with every control of the form
# (the form's own table: bounds, the memos' too, captions, tab order, names
# for assistive technology) and the window's place, which is the place that
# ui_position.py gives the Qt build, byte for byte. It refuses a form that
# holds what it does not build, so that a change to the form is never
# dropped on Windows unseen.
#
# usage: ui_to_win32.sh PYTHON GENERATOR POSITION_GENERATOR FORM.ui
set -euo pipefail
python="$1" generator="$2" position="$3" form="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$python" "$generator" "$form" "$work/ui_TForm1.h" "$work/TForm1Position.h"

# Every value of the form, as the .ui file stores it, read here on its own.
mapfile -t stored < <("$python" - "$form" <<'PY'
import sys
import xml.etree.ElementTree as ET
form = ET.parse(sys.argv[1]).getroot().find("widget")
def rect(w):
    r = w.find("property[@name='geometry']/rect")
    return ", ".join(r.findtext(k) for k in ("x", "y", "width", "height"))
print("form " + rect(form))
for w in form.findall("widget"):
    print(w.get("name") + " " + rect(w))
PY
)
[ "${#stored[@]}" -eq 7 ] || fail "the form has ${#stored[@]} geometries, not the window's and six controls'"
read -r _ x y width height <<<"${stored[0]//,/}"
for made in \
  'Form->SetCaption(L"Quellor 3D");' \
  'Form->SetFont(L"MS Sans Serif", 8);' \
  "Form->SetClientSize($width, $height);" \
  'File_Name->SetAccessibleName(L"Program file");' \
  'Gauge1->SetAccessibleName(L"Conversion progress");'; do
  grep -qF "$made" "$work/ui_TForm1.h" || fail "the Win32 form lacks: $made"
done
for entry in "${stored[@]:1}"; do
  name="${entry%% *}" bounds="${entry#* }"
  grep -qE "^ +$name = Form->Insert\(std::make_unique<T[A-Za-z]+>\(\*Form, TBounds\{$bounds\}(, L\"[^\"]*\")?\)\);\$" \
    "$work/ui_TForm1.h" || fail "$name is not made at its stored bounds {$bounds}"
done
grep -qF 'Open_File = Form->Insert(std::make_unique<TButton>(*Form, TBounds{472, 8, 75, 25}, L"Open_File"));' \
  "$work/ui_TForm1.h" || fail "Open_File is not a button with its caption"
grep -qF "static constexpr int Left = $x;" "$work/TForm1Position.h" || fail "the window is not placed at x $x"
grep -qF "static constexpr int Top = $y;" "$work/TForm1Position.h" || fail "the window is not placed at y $y"
"$python" "$position" "$form" "$work/qt_position.h"
cmp -s "$work/qt_position.h" "$work/TForm1Position.h" || fail "the two builds place the window apart"
# The tab order: the edit box, then Open_File, then Convert.
order="$(grep -o '^ *[A-Za-z_0-9]* = Form->Insert' "$work/ui_TForm1.h" | awk '{print $1}' | tr '\n' ' ')"
[ "$order" = "G_kod DXF_3D File_Name Open_File Convert_Start Gauge1 " ] || fail "controls made in the order $order"

# Forms that hold what the generator does not build, each with the reason it
# must give: each must be refused, and no header left behind.
refused=0
refuse() {
  local name="$1" reason="$2" expression="$3"
  sed "$expression" "$form" > "$work/case.ui"
  cmp -s "$work/case.ui" "$form" && fail "the case '$name' changes nothing in the form"
  rm -f "$work/case.h" "$work/case_position.h"
  if "$python" "$generator" "$work/case.ui" "$work/case.h" "$work/case_position.h" 2> "$work/case.err"; then
    fail "a form with $name was made"
  fi
  grep -qF "ui_to_win32.py: " "$work/case.err" || fail "no reason given for $name: $(cat "$work/case.err")"
  grep -qF -- "$reason" "$work/case.err" || fail "for $name, not '$reason' but: $(cat "$work/case.err")"
  [ ! -e "$work/case.h" ] && [ ! -e "$work/case_position.h" ] || fail "a header was left for $name"
  refused=$((refused + 1))
}
memo='/name="DXF_3D"/,/<\/widget>/'
refuse "a disabled button" "property enabled is not built" \
  's|<string notr="true">Convert</string>|&</property><property name="enabled"><bool>false</bool>|'
refuse "a control of another class" "class QCheckBox has no Win32 control" \
  's|class="QPushButton" name="Open_File"|class="QCheckBox" name="Open_File"|'
refuse "a shown memo" "has no window and must be hidden" \
  "$memo{/<property name=\"visible\">/,/<\/property>/d}"
refuse "a tab stop of no control" "tab stop Convert is no control" \
  's|<tabstop>Convert_Start</tabstop>|<tabstop>Convert</tabstop>|'
refuse "a bold font" "<bold> is not built" 's|<pointsize>8</pointsize>|&<bold>true</bold>|'
refuse "a memo without its geometry" "DXF_3D: no geometry" \
  "$memo{/<property name=\"geometry\">/,/<\/property>/d}"
refuse "a window without its place" "a rect has x, y, width and height" '0,/<x>192<\/x>/{/<x>192<\/x>/d}'
refuse "a rect with a depth" "a rect has x, y, width and height" 's|<height>67</height>|&<depth>3</depth>|'
refuse "a place that is no number" "is not a whole number" 's|<y>118</y>|<y>1l8</y>|'
refuse "a control of no size" "shows nothing" 's|<width>449</width>|<width>0</width>|'
refuse "a geometry that is a size" "property geometry is not a rect" \
  '/name="File_Name"/,/<\/widget>/{s|<rect>|<size>|; s|</rect>|</size>|}'
refuse "a dynamic property" "with ['stdset'] is not built" \
  's|<property name="accessibleName">|<property name="accessibleName" stdset="0">|'
refuse "a property given twice" "property text is given twice" \
  's|<string notr="true">Convert</string>|&</property><property name="text"><string>Again</string>|'
refuse "a visibility that is a string" "property visible is not a bool" \
  "$memo{s|<bool>false</bool>|<string>false</string>|}"
refuse "a caption that is a number" "property text is not a string" \
  's|<string notr="true">Convert</string>|<number>7</number>|'
refuse "a caption on a gauge" "a TGauge takes no caption" \
  's|<string notr="true">Conversion progress</string>|&</property><property name="text"><string>%</string>|'
refuse "a control inside a control" "<widget> is not built" \
  's|<widget class="TGauge" name="Gauge1">|&<widget class="TEdit" name="Inner"/>|'
refuse "a layout" "<layout> is not built" 's|<widget class="TEdit" name="File_Name">|<layout class="QHBoxLayout" name="Row"/>&|'
refuse "an action of the form" "<action> is not built" 's|<widget class="TEdit" name="File_Name">|<action name="Quit"/>&|'
refuse "a form that is a dialog" "a form of class QDialog" 's|<widget class="QWidget" name="TForm1">|<widget class="QDialog" name="TForm1">|'
refuse "a connection" "connections are not built" \
  's|<connections/>|<connections><connection><sender>Open_File</sender></connection></connections>|'
refuse "a resource" "resources are not built" 's|<resources/>|<resources><include location="icons.qrc"/></resources>|'
refuse "an element of the file that is unknown" "<slots> is not built" 's|<resources/>|&<slots><slot>Go()</slot></slots>|'
refuse "a custom widget of no control" "custom widget TChart has no Win32 control" \
  's|<class>TGauge</class>|<class>TChart</class>|'
refuse "two controls of one name" "a control needs a name of its own" 's|name="DXF_3D"|name="G_kod"|'
refuse "a control named as no C++ name can be" "a control needs a name of its own" 's|name="DXF_3D"|name="DXF 3D"|'
echo "PASS: the Win32 form holds the stored form's controls and place; $refused forms refused"
