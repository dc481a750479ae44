#include "OperatorList.h"

#include "Operators.h"
#include "OperatorEditor.h"
#include "core/Announcements.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "platform/Dataset.h"
#include "platform/DbGrid.h"
#include "platform/EditX.h"
#include "platform/Desktop.h"
#include "platform/Forms.h"
#include "platform/MsgBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>

OperatorList* FindOperatorList() { return qobject_cast<OperatorList*>(FindForm(QStringLiteral("form22"))); }

void ReloadOperators(const Dataset::Bookmark& at)
{
    if (OperatorList* list = FindOperatorList()) {
        list->ReloadAt(at);
        return;
    }
    Dataset& rows = *DataModule1->SetPassword;
    rows.cancel();
    rows.reopen();
    rows.gotoBookmark(at);
}

OperatorList::OperatorList(QWidget* parent)
    : ListWindow(QStringLiteral("form22"), QStringLiteral("密码管理"), {688, 446}, parent), m_editor(new OperatorEditor(this))
{
    follow(m_editor);
    setFont(SongFont(16, true));
    const ListCommand commands[3] = {ListCommand::Add, ListCommand::Change, ListCommand::Delete};
    for (int i = 0; i < 3; ++i) {
        Buttons[i] = makeButton(this, commands[i], {16 + 72 * i, 16, 65, 25});
        Buttons[i]->setObjectName(QStringLiteral("Button%1").arg(i + 1));
        Buttons[i]->setFont(SongFont(15, true));
    }
    CountBox = makeCountBox(this, {240, 18}, {328, 16, 113, 25});
    // The operators as the books hold them now: another cashier may have added one.
    DataModule1->SetPassword->reopen();
    refreshOnF5();
    operatorGrid = makeGrid(this, DataModule1->SetPassword, QStringLiteral("密码管理"), {200});
    operatorGrid->move(16, 48);
    ApplyColumnWidths();
    ShowCount();
}

void OperatorList::addRow() { m_editor->openNew(); }

void OperatorList::changeRow()
{
    if (!RefuseWhenEmpty(QString()))
        m_editor->openChange(rows()->bookmark().rowid);
}

// Someone must still be able to open this list afterwards, unless nobody is left at all.
void OperatorList::deleteRow()
{
    if (RefuseWhenEmpty(QString()))
        return;
    Dataset& rows = *DataModule1->SetPassword;
    if (!LeavesAManager(rows.bookmark().rowid, std::nullopt)) {
        Beep();
        MessageBox(QStringLiteral("至少要保留一个可以使用密码管理的操作员！"), windowTitle(), MB_ICONEXCLAMATION);
        return;
    }
    if (!ConfirmDeletion())
        return;
    {
        BooksWrite write({{QStringLiteral("密码管理")}, QString(), {}, {}, {rows.bookmark().rowid}});
        rows.remove();
        write.commit();
    }
    ShowCount();
    // Without his row the operator signed in keeps no right; without any row every module opens.
    FollowCurrentRights();
}

// The grid follows the window's outer size, frame included.
void OperatorList::resizeEvent(QResizeEvent* event)
{
    ListWindow::resizeEvent(event);
    const QWidget* outer = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    operatorGrid->resize(qMax(0, outer->width() - 40), qMax(0, outer->height() - 100));
}
