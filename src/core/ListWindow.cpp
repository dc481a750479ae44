#include "ListWindow.h"

#include "core/Announcements.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "platform/DbGrid.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>

ListWindow::ListWindow(const QString& name, const QString& caption, const QSize& designed, QWidget* parent)
    : QWidget(parent), m_designed(designed)
{
    setObjectName(name);
    setWindowTitle(caption);
    resize(designed);
    RegisterForm(this);
    m_menu = new QMenu(this);
    connect(&Announce(), &Announcements::booksWritten, this, [this](const BooksWritten& notice) {
        if (!isClosing())
            Guarded([&] { followWrite(notice); });
    });
}

void ListWindow::followWrite(const BooksWritten& notice)
{
    if (!m_rows || !m_rows->active() || !notice.wrote(m_rows->baseTable()) || !notice.concerns(St.UnitName))
        return;
    ReloadAt(m_rows->bookmark());
}

DbGrid* ListWindow::makeGrid(QWidget* on, Dataset* rows, const QString& widthKey, const QVector<int>& designedWidths)
{
    m_rows = rows;
    m_widthKey = widthKey;
    m_widths = designedWidths;
    m_grid = new DbGrid(on);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    // Every list reads alike: cells in 宋体 15 px, titles in bold 宋体 16 px.
    m_grid->setFont(SongFont(15, false));
    m_grid->horizontalHeader()->setFont(SongFont(16, true));
    // A reload lays the columns out afresh; the widths the person set stay.
    connect(rows, &Dataset::aboutToReset, this, [this] {
        if (!m_widthsApplied)
            return;
        for (int c = 0; c < m_widths.size() && c < m_grid->columnCount(); ++c)
            if (m_grid->columnWidth(c) > 0)
                m_kept.insert(c, m_grid->columnWidth(c));
    });
    // The fields beyond the designed columns are no part of the grid: not
    // shown, and not offered to screen readers either (the stored passwords).
    m_grid->setShownFields(int(designedWidths.size()));
    m_grid->setDataset(rows);
    // The count follows rows added and deleted, not only the cursor's moves.
    connect(rows, &Dataset::rowInserted, this, &ListWindow::ShowCount);
    connect(rows, &Dataset::aboutToScroll, this, &ListWindow::ShowCount);
    connect(rows, &Dataset::rowRemoved, this, &ListWindow::ShowCount);
    return m_grid;
}

QLabel* ListWindow::makeCountBox(QWidget* on, const QPoint& captionAt, const QRect& boxAt)
{
    auto* caption = new QLabel(QStringLiteral("总条数："), on);
    caption->setGeometry(captionAt.x(), captionAt.y(), boxAt.x() - captionAt.x(), 21);
    m_countBox = new ValueBox(QStringLiteral("总条数"), on);
    m_countBox->setObjectName(QStringLiteral("CountBox"));
    m_countBox->setGeometry(boxAt);
    caption->setBuddy(m_countBox);
    return m_countBox;
}

QString CommandCaption(ListCommand command)
{
    switch (command) {
    case ListCommand::Add: return QStringLiteral("新增");
    case ListCommand::Change: return QStringLiteral("更改");
    case ListCommand::Delete: return QStringLiteral("删除");
    case ListCommand::Insert: return QStringLiteral("插入");
    case ListCommand::Post: return QStringLiteral("入帐");
    case ListCommand::Print: return QStringLiteral("打印");
    case ListCommand::BookPrint: return QStringLiteral("帐本打印");
    case ListCommand::Search: return QStringLiteral("查找");
    case ListCommand::Statement: return QStringLiteral("调节表");
    case ListCommand::Export: return QStringLiteral("导出Excel");
    case ListCommand::ImportStatement: return QStringLiteral("导入对帐单");
    case ListCommand::MatchStatement: return QStringLiteral("银行对帐");
    case ListCommand::ImportJournal: return QStringLiteral("导入日记帐");
    case ListCommand::PrintCheque: return QStringLiteral("打印支票");
    case ListCommand::Ok: return QStringLiteral("确定");
    case ListCommand::Cancel: return QStringLiteral("取消");
    }
    return {};
}

bool CommandWrites(ListCommand command)
{
    switch (command) {
    case ListCommand::Add:
    case ListCommand::Change:
    case ListCommand::Delete:
    case ListCommand::Insert:
    case ListCommand::Post:
        return true;
    default:
        return false;
    }
}

QPushButton* ListWindow::makeButton(QWidget* on, ListCommand command, const QRect& at)
{
    auto* b = new QPushButton(CommandCaption(command), on);
    b->setGeometry(at);
    connect(b, &QPushButton::clicked, this, Guard([this, command] {
                if (CommandWrites(command) && RefuseWrite(this->caption()))
                    return;
                buttonClicked(command);
            }, [this] { Reload(); }));
    return b;
}

QAction* ListWindow::addMenuCommand(ListCommand command, std::function<void()> handler)
{
    QAction* a = m_menu->addAction(CommandCaption(command));
    connect(a, &QAction::triggered, this, Guard([this, command, handler = std::move(handler)] {
                if (CommandWrites(command) && RefuseWrite(this->caption()))
                    return;
                handler();
            }, [this] { Reload(); }));
    return a;
}

void ListWindow::Reload()
{
    if (!m_rows)
        return;
    m_rows->reopen();
    ShowCount();
    ApplyColumnWidths();
}

void ListWindow::ApplyColumnWidths()
{
    if (!m_grid)
        return;
    for (int c = 0; c < m_grid->columnCount() && c < m_widths.size(); ++c) {
        int width = m_kept.contains(c) ? m_kept.value(c) : DataModule1->GetColumnWidth(m_widthKey, c).value_or(m_widths[c]);
        if (m_amountColumns.contains(c) && !m_kept.contains(c))
            width = qMax(width, m_grid->amountColumnWidth());
        m_grid->setColumnWidth(c, width);
    }
    m_widthsApplied = true;
}

void ListWindow::SaveColumnWidths()
{
    if (!m_grid)
        return;
    for (int c = 0; c < m_widths.size() && c < m_grid->columnCount(); ++c)
        DataModule1->SaveColumnWidth(m_widthKey, c, m_grid->columnWidth(c));
}

void ListWindow::ShowCount()
{
    if (m_countBox && m_rows)
        m_countBox->setText(QString::number(m_rows->recordCount()));
}

bool ListWindow::RefuseWhenEmpty(const QString& message)
{
    if (m_rows && m_rows->active() && m_rows->recNo() >= 0)
        return false;
    Beep();
    if (!message.isEmpty())
        MessageBox(message, caption(), MB_ICONEXCLAMATION);
    return true;
}

bool ListWindow::ConfirmDeletion()
{
    return MessageBox(QStringLiteral("请问是否要删除？"), caption(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void ListWindow::buttonClicked(ListCommand command)
{
    switch (command) {
    case ListCommand::Add: addRow(); break;
    case ListCommand::Change: changeRow(); break;
    case ListCommand::Delete: deleteRow(); break;
    default: this->command(command); break;
    }
}

void ListWindow::follow(RowEditor* editor)
{
    connect(editor, &RowEditor::saved, this, &ListWindow::rowSaved);
    connect(editor, &RowEditor::saveFailed, this, &ListWindow::rowRefused);
}

void ListWindow::ReloadAt(const Dataset::Bookmark& at)
{
    if (m_rows)
        m_rows->cancel();
    Reload();
    if (m_rows && m_rows->active())
        m_rows->gotoBookmark(at);
}

void ListWindow::refreshOnF5()
{
    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this, this, Guard([this] {
                                      if (m_rows)
                                          ReloadAt(m_rows->bookmark());
                                  }),
                                  Qt::WidgetWithChildrenShortcut);
    refresh->setObjectName(QStringLiteral("refreshShortcut"));
}

void ListWindow::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_menu->isEmpty())
        return;
    MenuPopup();
    m_menu->exec(event->globalPos());
}

// Closing stores the column widths the user left; a failure to store them
// must not keep the window open.
void ListWindow::closeEvent(QCloseEvent* event)
{
    Guarded([this] { SaveColumnWidths(); });
    m_closing = true;
    event->accept();
}

DialogList::DialogList(QDialog* host, const QSize& designed, std::function<void(ListCommand)> commands)
    : ListWindow(host->objectName(), host->windowTitle(), designed, host), m_host(host), m_commands(std::move(commands))
{
    setGeometry(0, 0, designed.width(), designed.height());
    host->installEventFilter(this);
}

// The list covers the dialog at whatever size the user gives it.
bool DialogList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        resize(m_host->size());
    return ListWindow::eventFilter(watched, event);
}

void DialogList::buttonClicked(ListCommand command)
{
    if (m_commands)
        m_commands(command);
}

QString DialogList::caption() const { return m_host->windowTitle(); }
