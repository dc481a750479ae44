#include "Forms.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace {
QHash<QString, QPointer<QWidget>>& registry()
{
    static QHash<QString, QPointer<QWidget>> forms;
    return forms;
}
}  // namespace

void RegisterForm(QWidget* window)
{
    registry().insert(window->objectName().toCaseFolded(), window);
}

QWidget* FindForm(const QString& name)
{
    const auto it = registry().constFind(name.toCaseFolded());
    return it == registry().constEnd() ? nullptr : it->data();
}
