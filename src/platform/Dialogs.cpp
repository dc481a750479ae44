#include "Dialogs.h"

#include "Desktop.h"
#include "EditX.h"
#include "Guard.h"
#include "MsgBox.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>

namespace {

class ValueBoxAccessible : public QAccessibleWidget {
public:
    explicit ValueBoxAccessible(QWidget* box) : QAccessibleWidget(box, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value || t == QAccessible::Description)
            return static_cast<const QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* valueBoxAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("ValueBox") && object && object->isWidgetType())
        return new ValueBoxAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

ValueBox::ValueBox(const QString& accessibleName, QWidget* parent) : QLabel(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(valueBoxAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAccessibleName(accessibleName);
}

FormDialog::FormDialog(QWidget* parent, const QString& name, const QString& caption, const QSize& client)
    : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(caption);
    setFixedSize(client);
    setFont(SongFont(16, true));
}

QLabel* FormDialog::addCaption(const QString& text, int x, QWidget* control)
{
    auto* l = new QLabel(text, this);
    l->setGeometry(x, control->y() + 2, control->x() - x, 20);  // up to its control, not over it
    l->setBuddy(control);
    return l;
}

EditX* FormDialog::addField(const QString& caption, int captionX, const QRect& at, int place, int kind, int maxLength)
{
    auto* e = new EditX(this, place, kind, maxLength);
    e->setGeometry(at);
    addCaption(caption, captionX, e);
    return e;
}

QLabel* FormDialog::addBox(const QRect& at, const QString& accessibleName)
{
    auto* box = new ValueBox(accessibleName, this);
    box->setGeometry(at);
    return box;
}

QPushButton* FormDialog::addButton(const QString& caption, const QRect& at, bool isDefault)
{
    auto* b = new QPushButton(caption, this);
    b->setGeometry(at);
    b->setDefault(isDefault);
    return b;
}

void FormDialog::focusFirstField()
{
    if (!m_first)
        return;
    m_first->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(m_first))
        edit->selectAll();
}

int FormDialog::Open()
{
    setResult(QDialog::Rejected);
    return ShowModal(this);
}

void FormDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CenterOnScreen(this);
    shown();
    focusFirstField();
    m_selectOnActivate = true;
}

// Activating the window hands the focus to the first field again and a line
// edit drops its selection on the way, so the selection is made once more.
bool FormDialog::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate && m_selectOnActivate) {
        m_selectOnActivate = false;
        QMetaObject::invokeMethod(this, &FormDialog::focusFirstField, Qt::QueuedConnection);
    }
    return handled;
}

void FormDialog::done(int result)
{
    m_selectOnActivate = false;
    closed();
    QDialog::done(result);
}

int RowEditor::openFor(qint64 rowId, bool captionByMode)
{
    m_rowId = rowId;
    if (captionByMode)
        setWindowTitle(adding() ? QStringLiteral("新增") : QStringLiteral("更改"));
    return Open();
}

std::function<void()> RowEditor::guardedSave(std::function<void()> save)
{
    return Guard(std::move(save), [this] {
        emit saveFailed(m_rowId);
        focusFirstField();
    });
}

bool RowEditor::listFollows() const { return isSignalConnected(QMetaMethod::fromSignal(&RowEditor::saveFailed)); }

