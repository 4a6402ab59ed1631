#pragma once

// The VCL's names for the object that sends an event and for a control that
// holds others: on Qt, an object and a widget.
class QObject;
class QWidget;
using TObject = QObject;
using TWinControl = QWidget;
