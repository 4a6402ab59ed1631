/*
 * Drives the window through Qt: shows forms, clicks buttons, answers message boxes and records a
 * gauge's paints. The Qt helpers sit in nested structs held by pointer, so the header only
 * declares their names. What the boxes showed is copied out of Qt's strings as UTF-8.
 */
#include "FormTesting.h"

#include "ModalBoxes.h"
#include "Windows.h"

#include <QEvent>
#include <QObject>

#include <utility>

struct BoxAnswerer::Answering {
    ModalBoxDismisser Dismisser;
};

BoxAnswerer::BoxAnswerer() : answering_(std::make_unique<Answering>()) {}

// Defaulted here and not in the header, because unique_ptr needs the complete Answering to delete
// it.
BoxAnswerer::~BoxAnswerer() = default;

std::vector<ShownBox> BoxAnswerer::Seen() const {
    std::vector<ShownBox> Result;
    for (const SeenBox& Box : answering_->Dismisser.Seen()) {
        ShownBox Shown{Box.Title.toStdString(), Box.Text.toStdString(), Box.HasIcon, {}};
        for (const QString& Button : Box.Buttons)
            Shown.Buttons.push_back(Button.toStdString());
        Result.push_back(std::move(Shown));
    }
    return Result;
}

bool ShowAndWait(TForm& Form) {
    Form.show();
    return WaitForExposed(Form);
}

// Qt's close() hides the window at once.
bool StillShown(TForm& Form) {
    return Form.isVisible();
}

void Press(TButton& Button) {
    Button.click();
}

// An event filter of the gauge's that notes its percentage at each paint.
struct GaugePaints::Watch : QObject {
    Watch(TGauge& Watched, std::vector<int>& Into) : Gauge(Watched), Painted(Into) {
        Gauge.installEventFilter(this);
    }
    ~Watch() override { Gauge.removeEventFilter(this); }

    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint)
            Painted.push_back(Gauge.Progress());
        // False lets the event go on to the gauge, which still paints itself.
        return false;
    }

    TGauge& Gauge;
    std::vector<int>& Painted;
};

// painted_ is declared before watch_, so the list that the filter writes to outlives it.
GaugePaints::GaugePaints(TGauge& Gauge) : watch_(std::make_unique<Watch>(Gauge, painted_)) {}

GaugePaints::~GaugePaints() = default;
