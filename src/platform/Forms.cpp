#include "Forms.h"

#include <QApplication>
#include <QWidget>

QWidget* FindForm(const QString& name)
{
    for (QWidget* w : QApplication::allWidgets())
        if (QString::compare(w->objectName(), name, Qt::CaseInsensitive) == 0)
            return w;
    return nullptr;
}
