#include "DailyFundsWindow.h"

#include "DailyFunds.h"
#include "DailyFundsReport.h"
#include "core/Announcements.h"
#include "core/ProgramState.h"
#include "platform/Desktop.h"
#include "platform/Guard.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

DailyFundsWindow::DailyFundsWindow(const QDate& from, const QDate& to, QWidget* parent)
    : QWidget(parent), printout(new DailyFundsReport(this))
{
    setWindowTitle(QStringLiteral("资金日报表"));
    spanLabel = new QLabel(this);
    spanLabel->setFont(SongFont(16, true));
    refreshButton = new QPushButton(QStringLiteral("刷新"), this);
    printButton = new QPushButton(QStringLiteral("打印"), this);
    for (QPushButton* b : {refreshButton, printButton})
        b->setFont(SongFont(16, true));

    const QStringList& columns = DailyFundsLines::columns();
    linesGrid = new QTableWidget(0, int(columns.size()), this);
    linesGrid->setObjectName(QStringLiteral("linesGrid"));
    linesGrid->setHorizontalHeaderLabels(columns);
    linesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    linesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    linesGrid->verticalHeader()->hide();
    linesGrid->setFont(SongFont(14));
    linesGrid->setAccessibleName(QStringLiteral("资金日报表"));
    linesGrid->setColumnWidth(0, 150);
    for (int c = 1; c < columns.size(); ++c)
        linesGrid->setColumnWidth(c, c == 3 || c == 5 ? 70 : 110);

    auto* top = new QHBoxLayout;
    top->addWidget(spanLabel, 1);
    top->addWidget(refreshButton);
    top->addWidget(printButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(linesGrid);

    connect(refreshButton, &QPushButton::clicked, this, Guard([this] { Reload(); }));
    connect(printButton, &QPushButton::clicked, this, Guard([this] { print(); }));
    connect(&Announce(), &Announcements::operationDateChanged, this,
            Guard([this] { showSpan(St.OperationDate, St.OperationDate); }));
    for (auto change : {&Announcements::unitSwitched, &Announcements::operatorSwitched})
        connect(&Announce(), change, this, Guard([this] { Reload(); }));
    // The unit's journal or its accounts written, by whichever module.
    connect(&Announce(), &Announcements::booksWritten, this, [this](const BooksWritten& notice) {
        if ((notice.wrote(QStringLiteral("日记帐")) || notice.wrote(QStringLiteral("日记帐菜单")))
            && notice.concerns(St.UnitName))
            Guarded([this] { Reload(); });
    });
    showSpan(from, to);
}

void DailyFundsWindow::showSpan(const QDate& from, const QDate& to)
{
    m_from = from;
    m_to = to;
    Reload();
}

void DailyFundsWindow::Reload()
{
    spanLabel->setText(St.UnitName + QStringLiteral("  ") + SpanText(m_from, m_to));
    const DailyFundsLines lines(DailyFundsOf(St.UnitName, m_from, m_to));
    linesGrid->setRowCount(lines.count());
    for (int r = 0; r < lines.count(); ++r)
        for (int c = 0; c < linesGrid->columnCount(); ++c) {
            auto* item = new QTableWidgetItem(lines.value(r, c).toString());
            item->setTextAlignment(Qt::AlignVCenter | (c == 0 ? Qt::AlignLeft : Qt::AlignRight));
            linesGrid->setItem(r, c, item);
        }
}

void DailyFundsWindow::print()
{
    const DailyFundsLines lines(DailyFundsOf(St.UnitName, m_from, m_to));
    printout->Show(lines, {St.UnitName, m_from, m_to, St.Operator, St.OperationDate});
}
