#!/usr/bin/env bash
# The Win32 form is made from the stored form that Qt's build compiles:
# ui_to_win32.py makes it from app/TForm1.ui with every control of the form
# (the form's own table: bounds, captions, tab order, names for assistive
# technology), and refuses a form
# that holds what it does not build, so that a change to the form is never
# dropped on Windows unseen.
#
# usage: ui_to_win32.sh PYTHON GENERATOR FORM.ui
set -euo pipefail
python="$1" generator="$2" form="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$python" "$generator" "$form" "$work/ui_TForm1.h"
for made in \
  'Form->SetCaption(L"Quellor 3D");' \
  'Form->SetFont(L"MS Sans Serif", 8);' \
  'Form->SetClientSize(551, 67);' \
  'File_Name = Form->Insert(std::make_unique<TEdit>(*Form, TBounds{8, 8, 449, 21}));' \
  'Open_File = Form->Insert(std::make_unique<TButton>(*Form, TBounds{472, 8, 75, 25}, L"Open_File"));' \
  'Convert_Start = Form->Insert(std::make_unique<TButton>(*Form, TBounds{0, 40, 75, 25}, L"Convert"));' \
  'Gauge1 = Form->Insert(std::make_unique<TGauge>(*Form, TBounds{80, 40, 457, 25}));' \
  'G_kod = Form->Insert(std::make_unique<TMemo>(*Form));' \
  'DXF_3D = Form->Insert(std::make_unique<TMemo>(*Form));' \
  'File_Name->SetAccessibleName(L"Program file");' \
  'Gauge1->SetAccessibleName(L"Conversion progress");'; do
  grep -qF "$made" "$work/ui_TForm1.h" || fail "the Win32 form lacks: $made"
done
# The tab order: the edit box, then Open_File, then Convert.
order="$(grep -o '^ *[A-Za-z_0-9]* = Form->Insert' "$work/ui_TForm1.h" | awk '{print $1}' | tr '\n' ' ')"
[ "$order" = "G_kod DXF_3D File_Name Open_File Convert_Start Gauge1 " ] || fail "controls made in the order $order"

# Forms that hold what the generator does not build: each must be refused.
refused() {
  local name="$1" expression="$2"
  sed "$expression" "$form" > "$work/$name.ui"
  if "$python" "$generator" "$work/$name.ui" "$work/$name.h" 2> "$work/$name.err"; then
    fail "a form with $name was made"
  fi
  grep -q "ui_to_win32.py: " "$work/$name.err" || fail "no reason given for $name"
}
refused "a disabled button" 's|<string notr="true">Convert</string>|&</property><property name="enabled"><bool>false</bool>|'
refused "a control of another class" 's|class="QPushButton" name="Open_File"|class="QCheckBox" name="Open_File"|'
refused "a shown memo" '/name="DXF_3D"/,/<\/widget>/{/<property name="visible">/,/<\/property>/d}'
refused "a tab stop of no control" 's|<tabstop>Convert_Start</tabstop>|<tabstop>Convert</tabstop>|'
refused "a bold font" 's|<pointsize>8</pointsize>|&<bold>true</bold>|'
echo "PASS: the Win32 form holds the stored form's controls; five forms refused"
