#pragma once

#include <QPointer>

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
