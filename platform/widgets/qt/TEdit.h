#pragma once

#include <QFile>
#include <QLineEdit>

#include <string>

// A single-line edit box whose text is a path or other 8-bit text.
class TEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TEdit(QWidget* Parent = nullptr) : QLineEdit(Parent) {}

    void SetText(const std::string& Value) {
        setText(QFile::decodeName(QByteArray::fromStdString(Value)));
    }
};
