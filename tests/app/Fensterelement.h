#pragma once
// Testhilfe: ein Bedienelement des Fensters über seinen objectName; fehlt es, bricht der Test ab.

#include <QString>
#include <QWidget>

template <class T> T* Element(QWidget& w, const char* name) {
    T* e = w.findChild<T*>(QString::fromLatin1(name));
    if (e == nullptr) qFatal("Element %s fehlt", name);
    return e;
}
