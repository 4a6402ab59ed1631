#pragma once

// The object that sends an event: handlers get it as their Sender.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// A window that holds controls (TForm.h).
class TWinControl;
