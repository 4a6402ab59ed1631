#pragma once

#include <QLabel>
#include <QStringList>

class QTextLayout;

// The text of a message box, shown whole at any length. It breaks between
// words and after a "/" first, and inside a word only where the word is wider
// than the label, so that every character of a long path shows. (QLabel
// breaks between words only, and a long folder name runs past its edge.)
class MessageLabel : public QLabel {
    Q_OBJECT

public:
    // The label is as wide as its text on one line, and at most MaxWidth.
    MessageLabel(const QString& Text, int MaxWidth, QWidget* Parent = nullptr);

    // The text of each line as the label shows it now.
    QStringList Lines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int Width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    // Lays the text out in lines of Width; returns the height they take.
    int LayOut(QTextLayout& Layout, int Width) const;

    int max_width_;
};
