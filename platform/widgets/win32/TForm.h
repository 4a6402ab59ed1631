#pragma once

#include "FirstActivation.h"
#include "TObject.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The handles of the system's windows and fonts, as windows.h declares them;
// the program's own headers do without windows.h and its macros.
struct HWND__;
struct HFONT__;

// The forms of the Qt build carry Qt's Q_OBJECT mark for its meta-object
// compiler; on Win32 it marks nothing.
#define Q_OBJECT

// Bounds in pixels at 96 dots per inch, as the stored form gives them; a
// window shows them scaled to the dots per inch of its monitor.
struct TBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

class TControl;

// A window that holds controls: it owns them (and any other component given
// to it), places them at their stored bounds scaled to its dots per inch,
// and gives them its font.
class TWinControl : public TObject {
public:
    HWND__* Handle() const { return handle_; }
    // Dots per inch of the monitor that shows the window.
    int Dpi() const { return dpi_; }
    // A length at 96 dots per inch as the window's pixels.
    int Scaled(int Length) const;
    // The font of its controls; none for the system's own.
    HFONT__* Font() const { return font_; }

    // Takes Made for the window's life, as a VCL owner does; returns it.
    template <class Component> Component* Insert(std::unique_ptr<Component> Made) {
        Component* Inserted = Made.get();
        owned_.push_back(std::move(Made));
        return Inserted;
    }

protected:
    friend class TControl;
    friend struct FormWindow;

    HWND__* handle_ = nullptr;
    int dpi_ = 96;
    HFONT__* font_ = nullptr;
    // The controls in the order they were made, which is the tab order.
    std::vector<TControl*> controls_;

private:
    std::vector<std::unique_ptr<TObject>> owned_;
};

// A control of a form: a child window of one of the system's classes, at its
// stored bounds, with the form's font.
class TControl : public TObject {
public:
    HWND__* Handle() const { return handle_; }
    const TBounds& Bounds() const { return bounds_; }
    bool Visible() const;
    void SetVisible(bool Shown);
    // The name by which assistive technology (a screen reader, through
    // Microsoft Active Accessibility and UI Automation) knows the control.
    void SetAccessibleName(const std::wstring& Name);

protected:
    TControl(TWinControl& Parent, const wchar_t* ClassName, unsigned long Style,
             unsigned long ExStyle, const TBounds& Bounds, const std::wstring& Caption);
    ~TControl() override;

    // A notification that the control sent its form (WM_COMMAND), such as a click.
    virtual void Notified(unsigned /*Code*/) {}

private:
    friend class TForm;
    friend struct FormWindow;
    // Moves the window to its bounds at the parent's dots per inch, with the parent's font.
    void Place();

    TWinControl& parent_;
    TBounds bounds_;
    HWND__* handle_ = nullptr;
};

// A top-level window of the program, an ordinary resizable window with the
// usual caption buttons and the program's icon, created hidden. Tab and
// Shift+Tab move the focus between its controls in the order they were made;
// Enter and the keypad's Enter press the focused push button, as Space does
// (TApplication's message loop). It cannot be made smaller than the extent
// of the controls it shows. It is aware of each monitor's dots per inch: on a
// move to another, its controls, their font and its size follow. Its first
// activation runs the handler that SetOnActivate gives it (FirstActivation.h).
class TForm : public TWinControl, public FirstActivation {
public:
    explicit TForm(TWinControl* Parent = nullptr);
    ~TForm() override;

    // The form's name, as the framework names a form after its variable.
    void SetName(const std::string& Name) { name_ = Name; }
    const std::string& Name() const { return name_; }

    // What the stored form sets: the caption, the font of the form and its
    // controls (a family and a size in points) and the size of the client area.
    void SetCaption(const std::wstring& Caption);
    void SetFont(const std::wstring& Family, int PointSize);
    void SetClientSize(int Width, int Height);

    // Places the window's top left corner at Left, Top on the screen.
    void SetPosition(int Left, int Top);

    void Show();

    // Closes the window; closing the main window ends the program once the
    // running handler has returned to the message loop.
    void Close();

private:
    // The window procedure of forms (TForm.cpp), which hands each message to
    // its form.
    friend struct FormWindow;
    // The font at the window's dots per inch.
    void MakeFont();
    // The extent of the controls it shows, at its dots per inch.
    std::pair<int, int> ControlsExtent() const;

    // Takes the dots per inch of a monitor: places every control anew and
    // gives it the font at that size.
    void Rescale(int Dpi);
    // The size of the whole window for a client area of the stored size.
    void ApplyClientSize();

    std::string name_;
    std::wstring font_family_;
    int font_points_ = 0;
    int client_width_ = 0;
    int client_height_ = 0;
    HWND__* focused_ = nullptr;
};
