#pragma once

#include <QPointer>

#include <type_traits>

// A function window whose one shared instance is opened again and again.
// Closed, a window is only hidden and keeps what it showed; left so, it
// would reopen on the last patient with the focus where the nurse left it,
// and the next bed typed would go to another box or be added to the old one.
// Each window says in openAsNew how it opens as new: no patient shown or
// held, the focus in its bed box (its first box where it has none) with the
// text selected, while what it keeps on purpose between openings (page
// settings) stays. sharedWindowToOpen() calls it on every opening of a
// closed window.
class ReopenedWindow
{
public:
    virtual ~ReopenedWindow() = default;
    virtual void openAsNew() = 0;
};

// The shared instance of a window class: made on first use, and made anew
// once the last one was deleted (closed with WA_DeleteOnClose, or deleted by
// whoever owned it), so a caller never gets a dangling window.
template <class T>
T* sharedWindow()
{
    static QPointer<T> instance;
    if (!instance)
        instance = new T;
    return instance;
}

// The shared instance for an opening. One that is closed (hidden) comes
// back as new; one still open is left as the nurse has it.
template <class T>
T* sharedWindowToOpen()
{
    static_assert(std::is_base_of_v<ReopenedWindow, T>, "a shared window says how it opens as new");
    T* window = T::sharedInstance();
    if (!window->isVisible())
        window->openAsNew();
    return window;
}
