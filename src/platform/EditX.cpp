#include "EditX.h"

#include <QDialog>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <cmath>

EditX::EditX(QWidget* parent, int place, int kind, int maxLength) : QLineEdit(parent), m_place(place)
{
    setMaxLength(maxLength);
    setKind(kind);
}

void EditX::setKind(int kind)
{
    m_kind = kind;
    if (kind == WholeNumber)
        setValidator(new QRegularExpressionValidator(QRegularExpression(R"(\d*)"), this));
    else if (kind == Money)
        setValidator(new QRegularExpressionValidator(QRegularExpression(R"(\d*(\.\d{0,2})?)"), this));
    else
        setValidator(nullptr);
}

NumberRecord EditX::ReadNumber() const
{
    NumberRecord r;
    const QString t = text().trimmed();
    if (t.isEmpty())
        return r;
    bool ok = false;
    const double amount = t.toDouble(&ok);
    if (!ok)
        return r;
    r.amount = amount;
    const double whole = std::trunc(amount);
    r.whole = whole > 2147483647.0 ? 2147483647 : whole < -2147483648.0 ? qint32(-2147483647 - 1) : qint32(whole);
    r.whole2 = r.whole;
    return r;
}

void EditX::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        if (auto* dlg = qobject_cast<QDialog*>(window()))
            dlg->reject();
        else
            window()->close();
        return;
    case Qt::Key_Down:
        moveFocus(+1);
        return;
    case Qt::Key_Up:
        moveFocus(-1);
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

// Down goes to the next place and from the last to the first; Up the other way.
void EditX::moveFocus(int step)
{
    QList<EditX*> fields;
    for (EditX* e : window()->findChildren<EditX*>())
        if (e->m_place > 0 && e->isEnabled() && e->isVisibleTo(window()))
            fields << e;
    if (fields.isEmpty() || m_place <= 0)
        return;
    std::sort(fields.begin(), fields.end(), [](EditX* a, EditX* b) { return a->m_place < b->m_place; });
    int at = int(fields.indexOf(this));
    if (at < 0)
        return;
    at = (at + step + int(fields.size())) % int(fields.size());
    fields[at]->setFocus(Qt::OtherFocusReason);
    fields[at]->selectAll();
}
