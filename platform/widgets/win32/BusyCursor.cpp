#include "BusyCursor.h"

#include "TForm.h"

#include <windows.h>

namespace {

// The busy cursor for the life of the object. The system asks the window for
// its cursor again only on the next mouse message, which waits in the queue
// until the work is done.
class BusyCursor {
public:
    BusyCursor() : was_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    ~BusyCursor() { SetCursor(was_); }

private:
    HCURSOR was_;
};

} // namespace

void ShowBusyWhile(const std::function<void()>& Work) {
    const BusyCursor Busy;
    Work();
}

void RepaintAndShowBusyWhile(TWinControl& Control, const std::function<void()>& Work) {
    const BusyCursor Busy;
    // RDW_UPDATENOW paints through the window procedures at once, without
    // the message loop.
    const HWND Window = Control.Handle() ? GetAncestor(Control.Handle(), GA_ROOT) : nullptr;
    if (Window && IsWindowVisible(Window))
        RedrawWindow(Window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Work();
}
