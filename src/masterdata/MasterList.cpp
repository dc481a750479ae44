#include "MasterList.h"

#include "core/Announcements.h"
#include "core/Queries.h"
#include "core/ProgramState.h"
#include "platform/Dataset.h"
#include "platform/DbGrid.h"
#include "platform/Desktop.h"
#include "platform/EditX.h"
#include "platform/Forms.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"
#include "platform/Report.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>

// ---------------------------------------------------------------------------
// Editor

MasterEditor::MasterEditor(QWidget* parent, const QString& name, const MasterMember& member)
    : RowEditor(parent, name, QStringLiteral("新增"), member.editorClient), m_member(member)
{
    int place = 1;
    for (const MasterField& f : member.fields) {
        EditX* e = addField(QString::fromUtf8(f.caption), 16, {member.fieldX, 16 + 32 * (place - 1), member.fieldWidth, 23},
                            place, f.kind, f.maxLength);
        e->setObjectName(QStringLiteral("Edit%1").arg(place));
        Edits << e;
        ++place;
    }
    setFirstField(Edits.first());
    const int y = member.editorClient.height() - 49;
    okButton = addButton(QStringLiteral("确定"), {member.editorClient.width() / 2 - 100, y, 81, 33}, true);
    cancelButton = addButton(QStringLiteral("取消"), {member.editorClient.width() / 2 + 19, y, 81, 33});
    connect(okButton, &QPushButton::clicked, this, guardedSave([this] { confirm(); }));
    // Without a list, the books refused the row: the query drops what they do not hold.
    connect(this, &RowEditor::saveFailed, this, [this](qint64 rowId) {
        if (listFollows())
            return;
        Dataset& rows = *m_member.rows();
        rows.cancel();
        rows.reopen();
        rows.gotoBookmark({rowId, 0});
    });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void MasterEditor::Clear()
{
    for (EditX* e : Edits)
        e->clear();
}

void MasterEditor::openNew()
{
    Clear();
    openFor(-1);
}

void MasterEditor::openChange(qint64 rowId)
{
    const std::optional<QVariantMap> row = RowOf(m_member.rows()->baseTable(), rowId);
    if (!row)
        throw DbError(QStringLiteral("要更改的记录已不存在"));
    m_loaded = *row;
    for (int i = 0; i < Edits.size(); ++i)
        Edits[i]->setText(m_loaded.value(QString::fromUtf8(m_member.fields[i].column)).toString());
    openFor(rowId);
}

void MasterEditor::refuse(const QString& message)
{
    Beep();
    MessageBox(message, windowTitle(), MB_ICONEXCLAMATION);
    focusFirstField();
}

QVariantMap MasterEditor::typedRow() const
{
    QVariantMap row;
    for (int i = 0; i < Edits.size(); ++i) {
        const MasterField& f = m_member.fields[i];
        const QString column = QString::fromUtf8(f.column);
        if (f.kind == EditX::WholeNumber)
            row.insert(column, Edits[i]->ReadNumber().whole);
        else
            row.insert(column, Edits[i]->text());
    }
    return row;
}

void MasterEditor::setRow(Dataset& rows)
{
    const QVariantMap row = typedRow();
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        rows.setValue(it.key(), it.value());
}

namespace {
// A write of a list's rows: lists are not kept per unit.
BooksWritten listWrite(const Dataset& rows, qint64 rowid)
{
    return {{rows.baseTable()}, QString(), {}, {}, {rowid}};
}
}  // namespace

void MasterEditor::SaveChange()
{
    const QString table = m_member.rows()->baseTable();
    BooksWrite write({{table}, QString(), {}, {}, {rowId()}});
    const QVariantMap row = typedRow();
    QStringList columns;
    QVariantList values;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        columns << it.key() + QStringLiteral(" = ?");
        values << it.value();
    }
    QSqlQuery q = RunQuery(QStringLiteral("update %1 set %2 where rowid = ?").arg(table, columns.join(QStringLiteral(", "))),
                           values << rowId());
    if (q.numRowsAffected() != 1)
        throw DbError(QStringLiteral("要更改的记录已不存在"));
    write.commit();
}

void MasterEditor::SaveNew(Dataset& rows)
{
    BooksWrite write(listWrite(rows, -1));
    rows.append();
    setRow(rows);
    rows.post();
    write.notice().rows = {rows.bookmark().rowid};
    write.commit();
}

void MasterEditor::confirm()
{
    if (Refused())
        return;
    Dataset& rows = *m_member.rows();
    if (adding()) {
        SaveNew(rows);
        emit saved(rows.bookmark().rowid);
        if (m_closeAfterAdd) {
            accept();
            return;
        }
        Clear();
        focusFirstField();  // ready for the next row
        return;
    }
    SaveChange();
    emit saved(rowId());
    accept();
}

// ---------------------------------------------------------------------------
// List window

MasterList::MasterList(const MasterMember& member, QWidget* parent)
    : ListWindow(QString::fromLatin1(member.form), QString::fromUtf8(member.caption), {688, 446}, parent), m_member(member),
      m_editor(member.makeEditor(this))
{
    follow(m_editor);
    setFont(SongFont(16, true));
    const ListCommand commands[4] = {ListCommand::Add, ListCommand::Change, ListCommand::Delete, ListCommand::Print};
    for (int i = 0; i < 4; ++i) {
        Buttons[i] = makeButton(this, commands[i], {16 + 72 * i, 16, 65, 25});
        Buttons[i]->setObjectName(QStringLiteral("Button%1").arg(i + 1));
        Buttons[i]->setFont(SongFont(15, true));
    }
    CountBox = makeCountBox(this, {312, 18}, {400, 16, 113, 25});
    // The list as the books hold it now: other cashiers may have written it.
    member.rows()->reopen();
    refreshOnF5();
    rowsGrid = makeGrid(this, member.rows(), QString::fromUtf8(member.caption), member.widths);
    rowsGrid->move(16, 48);
    ApplyColumnWidths();
    ShowCount();
}

void MasterList::command(ListCommand command)
{
    if (command == ListCommand::Print && !RefuseWhenEmpty(QStringLiteral("没有资料，不能打印！")))
        Print();
}

void MasterList::addRow() { m_editor->openNew(); }

void MasterList::changeRow()
{
    if (!RefuseWhenEmpty(QString::fromUtf8(m_member.emptyChange)))
        m_editor->openChange(rows()->bookmark().rowid);
}

void MasterList::deleteRow()
{
    if (RefuseWhenEmpty(QStringLiteral("没有资料可以删除！")) || DeletionRefused() || !ConfirmDeletion())
        return;
    BooksWrite write(listWrite(*rows(), rows()->bookmark().rowid));
    rows()->remove();
    write.commit();
    ShowCount();
}

// The grid follows the window's outer size, frame included.
void MasterList::resizeEvent(QResizeEvent* event)
{
    ListWindow::resizeEvent(event);
    const QWidget* outer = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    rowsGrid->resize(qMax(0, outer->width() - 40), qMax(0, outer->height() - 100));
}

// ---------------------------------------------------------------------------
// Listing report

void BuildListing(Report& r, const QString& title, const QString& nameColumn)
{
    r.setName(title);
    r.setMargins(10);

    ReportBand& head = r.pageHeader(10.6);
    head.text(2.1, 2.1, 186.5, title).size(14).bold().align(Qt::AlignHCenter);

    struct Cell {
        double left, width;
        QString title, column;
    };
    const Cell cells[3] = {{2.1, 36.2, QStringLiteral("编号"), QStringLiteral("编号")},
                           {40.2, 59.5, QStringLiteral("分类名称"), nameColumn},
                           {101.6, 84.9, QStringLiteral("备注"), QStringLiteral("备注")}};

    ReportBand& titles = r.columnHeader(7.1);
    ReportBand& row = r.detail(7.1);
    row.canGrow();
    for (const Cell& c : cells) {
        titles.text(c.left, 1.3, c.width, c.title).size(12).bold().align(Qt::AlignHCenter);
        row.field(c.left, 1.3, c.width, c.column).size(11).wrap();
    }
    // Rules from frame to frame.
    titles.hlines({0, 7.1}, 0.5, 187.9);
    titles.vlines({0.5, 38.6, 100.0, 187.9});
    row.hline(7.1, 0.5, 187.9);
    row.vlines({0.5, 38.6, 100.0, 187.9});

    // The page total is the number of pages laid out, so a wrapped row that
    // moves others onto a further page is counted.
    ReportBand& foot = r.pageFooter(10.6);
    foot.text(78.3, 2.1, 0, QStringLiteral("第")).size(12).bold();
    foot.pageCount(84.7, 2.1, 6.6).size(11).align(Qt::AlignHCenter);
    foot.text(93.1, 2.1, 0, QStringLiteral("-")).size(11);
    foot.pageNumber(97.4, 2.1, 6.6).size(11).align(Qt::AlignHCenter);
    foot.text(105.8, 2.1, 0, QStringLiteral("页")).size(12).bold();
}

void ShowListing(Report& report, Dataset* rows)
{
    report.setDataset(rows);
    Preview(report);
    rows->first();
}
