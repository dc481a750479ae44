#include "StatementMatchingWindow.h"

#include "core/Announcements.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "platform/Format.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"

#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {
const QSize kClient(1000, 600);
const QString kMoney = QStringLiteral("#,###,###,##0.00");

QTableWidget* makeList(QWidget* parent, const QStringList& titles, const QString& name)
{
    auto* view = new QTableWidget(parent);
    view->setColumnCount(int(titles.size()));
    view->setHorizontalHeaderLabels(titles);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->hide();
    view->setAccessibleName(name);
    return view;
}

QTableWidgetItem* cell(const QString& text, bool money = false)
{
    auto* item = new QTableWidgetItem(text);
    if (money)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

QString moneyText(qint64 cents) { return cents ? FormatCents(kMoney, cents) : QString(); }

void putStatement(QTableWidget* view, int row, int column, const StatementEntry& l)
{
    view->setItem(row, column, cell(QString::number(l.line)));
    view->setItem(row, column + 1, cell(l.date.toString(Qt::ISODate)));
    view->setItem(row, column + 2, cell(l.summary));
    view->setItem(row, column + 3, cell(moneyText(l.receivedCents), true));
    view->setItem(row, column + 4, cell(moneyText(l.paidCents), true));
}

void putJournal(QTableWidget* view, int row, int column, const JournalEntry& e)
{
    view->setItem(row, column, cell(QString::number(e.voucher)));
    view->setItem(row, column + 1, cell(e.date.toString(Qt::ISODate)));
    view->setItem(row, column + 2, cell(e.summary));
    view->setItem(row, column + 3, cell(moneyText(e.debitCents), true));
    view->setItem(row, column + 4, cell(moneyText(e.creditCents), true));
}
}  // namespace

StatementMatchingWindow::StatementMatchingWindow(QWidget* parent)
    : FormDialog(parent, QStringLiteral("StatementMatchingWindow"), QStringLiteral("银行对帐"), kClient)
{
    setMinimumSize(kClient);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QStringList statementTitles = {QStringLiteral("行号"), QStringLiteral("日期"), QStringLiteral("摘要"),
                                         QStringLiteral("收入"), QStringLiteral("支出")};
    const QStringList journalTitles = {QStringLiteral("凭证编号"), QStringLiteral("日期"), QStringLiteral("摘要"),
                                       QStringLiteral("借方"), QStringLiteral("贷方")};
    pairsView = makeList(this, statementTitles + journalTitles, QStringLiteral("已对上"));
    statementView = makeList(this, statementTitles, QStringLiteral("对帐单未对上"));
    journalView = makeList(this, journalTitles, QStringLiteral("日记帐未对上"));
    balanceBox = new QLabel(this);
    balanceBox->setAccessibleName(QStringLiteral("调节后余额"));
    balanceBox->setWordWrap(true);  // the two balances, and under them 平衡 or the difference
    autoButton = addButton(QStringLiteral("自动对帐"), {16, 12, 90, 28});
    matchButton = addButton(QStringLiteral("对上"), {112, 12, 90, 28});
    unmatchButton = addButton(QStringLiteral("取消对上"), {208, 12, 90, 28});
    generateButton = addButton(QStringLiteral("生成调节表"), {304, 12, 100, 28});
    closeButton = addButton(QStringLiteral("关闭"), {410, 12, 90, 28});
    for (QPushButton* b : {autoButton, matchButton, unmatchButton, generateButton, closeButton})
        b->setAutoDefault(false);
    connect(autoButton, &QPushButton::clicked, this, Guard([this] { autoMatch(); }));
    connect(matchButton, &QPushButton::clicked, this, Guard([this] { matchSelected(); }));
    connect(unmatchButton, &QPushButton::clicked, this, Guard([this] { unmatchSelected(); }));
    connect(generateButton, &QPushButton::clicked, this, Guard([this] { generate(); }));
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    // The account's statement, journal or items written, here or by another module.
    connect(&Announce(), &Announcements::booksWritten, this, [this](const BooksWritten& notice) {
        if (m_open && notice.concerns(St.UnitName, m_account)
            && (notice.wrote(QStringLiteral("银行对帐单")) || notice.wrote(QStringLiteral("日记帐"))
                || notice.wrote(QStringLiteral("日记帐菜单"))))
            Guarded([this] { reload(); });
    });
    setFirstField(statementView);
    layOut();
}

void StatementMatchingWindow::layOut()
{
    const int w = width(), h = height();
    balanceBox->setGeometry(516, 6, std::max(100, w - 532), 40);
    const int listsTop = 48 + (h - 64) / 2 + 4;
    pairsView->setGeometry(16, 48, w - 32, (h - 64) / 2 - 4);
    statementView->setGeometry(16, listsTop, (w - 40) / 2, h - 16 - listsTop);
    journalView->setGeometry(24 + (w - 40) / 2, listsTop, (w - 40) / 2, h - 16 - listsTop);
}

void StatementMatchingWindow::resizeEvent(QResizeEvent* event)
{
    FormDialog::resizeEvent(event);
    layOut();
}

bool StatementMatchingWindow::OpenFor(const QString& account)
{
    m_account = account;
    m_generated = false;
    setWindowTitle(QStringLiteral("%1银行对帐（%2年%3月）").arg(account).arg(St.Year).arg(St.Month));
    if (!Guarded([this] { reload(); }))
        return false;
    m_open = true;
    Open();
    m_open = false;
    return m_generated;
}

void StatementMatchingWindow::reload()
{
    m_month = LoadMonth(St.UnitName, m_account, St.Year, St.Month);
    QHash<qint64, int> entryOf;
    for (int j = 0; j < m_month.journal.size(); ++j)
        entryOf.insert(m_month.journal.at(j).rowid, j);
    m_pairLines.clear();
    m_unmatchedLines.clear();
    m_unmatchedEntries.clear();
    QVector<bool> entryMatched(m_month.journal.size(), false);
    for (int i = 0; i < m_month.statement.size(); ++i) {
        const StatementEntry& l = m_month.statement.at(i);
        if (l.journalRow) {
            m_pairLines << i;
            entryMatched[entryOf.value(l.journalRow)] = true;
        } else {
            m_unmatchedLines << i;
        }
    }
    for (int j = 0; j < m_month.journal.size(); ++j)
        if (!entryMatched[j])
            m_unmatchedEntries << j;

    pairsView->setRowCount(int(m_pairLines.size()));
    for (int r = 0; r < m_pairLines.size(); ++r) {
        const StatementEntry& l = m_month.statement.at(m_pairLines.at(r));
        putStatement(pairsView, r, 0, l);
        putJournal(pairsView, r, 5, m_month.journal.at(entryOf.value(l.journalRow)));
    }
    statementView->setRowCount(int(m_unmatchedLines.size()));
    for (int r = 0; r < m_unmatchedLines.size(); ++r)
        putStatement(statementView, r, 0, m_month.statement.at(m_unmatchedLines.at(r)));
    journalView->setRowCount(int(m_unmatchedEntries.size()));
    for (int r = 0; r < m_unmatchedEntries.size(); ++r)
        putJournal(journalView, r, 0, m_month.journal.at(m_unmatchedEntries.at(r)));
    for (QTableWidget* v : {pairsView, statementView, journalView})
        v->resizeColumnsToContents();

    const ReconciliationFigures f = FiguresOf(m_month);
    if (!f.statementClosingCents) {
        balanceBox->setStyleSheet(QString());
        balanceBox->setText(QStringLiteral("对帐单没有余额"));
        return;
    }
    const qint64 book = f.adjustedBookCents(), bank = f.adjustedBankCents();
    const QString sums = QStringLiteral("调节后：企业 %1，银行 %2，\n").arg(FormatCents(kMoney, book), FormatCents(kMoney, bank));
    if (book == bank) {
        balanceBox->setStyleSheet(QString());
        balanceBox->setText(sums + QStringLiteral("平衡"));
    } else {
        balanceBox->setStyleSheet(QStringLiteral("color: red"));
        balanceBox->setText(sums + QStringLiteral("相差 %1").arg(FormatCents(kMoney, book - bank)));
    }
}

int StatementMatchingWindow::selectedRow(QTableWidget* view) const
{
    const QList<QTableWidgetSelectionRange> ranges = view->selectedRanges();
    return ranges.isEmpty() ? view->currentRow() : ranges.constFirst().topRow();
}

void StatementMatchingWindow::autoMatch()
{
    if (RefuseWrite(windowTitle()))
        return;
    MatchMonth(St.UnitName, m_account, St.Year, St.Month, MatchWindowDays());
    reload();
}

void StatementMatchingWindow::matchSelected()
{
    if (RefuseWrite(windowTitle()))
        return;
    const int line = selectedRow(statementView), entry = selectedRow(journalView);
    if (line < 0 || line >= m_unmatchedLines.size() || entry < 0 || entry >= m_unmatchedEntries.size()) {
        Beep();
        MessageBox(QStringLiteral("请在下面两边各选一行再对上！"), windowTitle(), MB_ICONEXCLAMATION);
        return;
    }
    const StatementEntry& l = m_month.statement.at(m_unmatchedLines.at(line));
    const JournalEntry& e = m_month.journal.at(m_unmatchedEntries.at(entry));
    if (l.matchedLater || e.matchedLater) {
        Beep();
        MessageBox(QStringLiteral("这一笔已经与以后月份的一笔对上了，不能再对！"), windowTitle(), MB_ICONEXCLAMATION);
        return;
    }
    if (!SameMoney(l, e)) {
        Beep();
        MessageBox(QStringLiteral("两边的金额或收支方向不同，不能对上！"), windowTitle(), MB_ICONEXCLAMATION);
        return;
    }
    if (!MatchByHand(St.UnitName, m_account, l, e))
        return refuseChangedMeanwhile();
    reload();
}

void StatementMatchingWindow::unmatchSelected()
{
    if (RefuseWrite(windowTitle()))
        return;
    const int pair = selectedRow(pairsView);
    if (pair < 0 || pair >= m_pairLines.size()) {
        Beep();
        MessageBox(QStringLiteral("请在上面选一对再取消！"), windowTitle(), MB_ICONEXCLAMATION);
        return;
    }
    const StatementEntry& l = m_month.statement.at(m_pairLines.at(pair));
    if (!UnmatchByHand(St.UnitName, m_account, l.rowid, l.journalRow))
        return refuseChangedMeanwhile();
    reload();
}

void StatementMatchingWindow::refuseChangedMeanwhile()
{
    Beep();
    MessageBox(QStringLiteral("另一位出纳刚刚改动了这一笔的对帐，这次没有保存；已重新读出本月的对帐，请再看一下！"),
               windowTitle(), MB_ICONEXCLAMATION);
    reload();
}

void StatementMatchingWindow::generate()
{
    if (RefuseWrite(windowTitle()))
        return;
    const ReconciliationFigures f = FiguresOf(m_month);
    if (!f.statementClosingCents) {
        Beep();
        MessageBox(QStringLiteral("对帐单没有余额，不能生成调节表！"), windowTitle(), MB_ICONEXCLAMATION);
        return;
    }
    if (MessageBox(QStringLiteral("生成调节表将替换本月调节表里原有的全部项目，是否继续？"), windowTitle(),
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    WriteReconciliationItems(St.UnitName, m_account, St.Year, St.Month, f);
    m_generated = true;
    reload();
}
