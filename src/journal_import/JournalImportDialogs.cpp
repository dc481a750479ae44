#include "JournalImportDialogs.h"

#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "platform/Dataset.h"
#include "platform/Format.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {
const QString kTitle = QStringLiteral("导入日记帐");
const QSize kColumnsClient(860, 470);
const QSize kPreviewClient(760, 520);
// The rows shown under the titles: enough to see what each column holds.
constexpr int kShownRows = 12;
const QString kMoney = QStringLiteral("#,###,###,##0.00");

bool refuseFile(const QString& why)
{
    Beep();
    MessageBox(why, kTitle, MB_ICONERROR);
    return false;
}
}  // namespace

JournalColumnDialog::JournalColumnDialog(QWidget* parent)
    : FormDialog(parent, QStringLiteral("JournalColumnDialog"), QStringLiteral("日记帐的列"), kColumnsClient)
{
    for (int f = 0; f < kJournalFieldCount; ++f) {
        const int x = 16 + (f % 5) * 168;
        const int y = 12 + (f / 5) * 52;
        auto* box = new QComboBox(this);
        box->setGeometry(x, y + 22, 156, 24);
        box->setObjectName(QStringLiteral("field%1").arg(f));
        auto* caption = new QLabel(JournalFieldCaption(JournalField(f)), this);
        caption->setGeometry(x, y, 156, 22);
        caption->setBuddy(box);
        fieldBoxes[f] = box;
    }
    yearBox = new QSpinBox(this);
    yearBox->setObjectName(QStringLiteral("yearBox"));
    yearBox->setRange(0, 9999);
    yearBox->setSpecialValueText(QStringLiteral("（未找到）"));
    yearBox->setGeometry(200, 172, 110, 24);
    addCaption(QStringLiteral("只有月、日时的年份："), 16, yearBox);
    rowsView = new QTableWidget(this);
    rowsView->setGeometry(16, 206, kColumnsClient.width() - 32, kColumnsClient.height() - 262);
    rowsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rowsView->setAccessibleName(QStringLiteral("日记帐的前几行"));
    okButton = addButton(QStringLiteral("下一步"), {kColumnsClient.width() - 208, kColumnsClient.height() - 44, 90, 30}, true);
    cancelButton = addButton(QStringLiteral("取消"), {kColumnsClient.width() - 106, kColumnsClient.height() - 44, 90, 30});
    connect(okButton, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    setFirstField(fieldBoxes[0]);
}

bool JournalColumnDialog::choose(const StatementTable& table, JournalMapping* mapping)
{
    m_mapping = *mapping;
    const QStringList titles = HeadingTexts(table, mapping->headerRow);
    const QStringList under = HeadingTexts(table, mapping->firstDataRow - 1);
    for (int f = 0; f < kJournalFieldCount; ++f) {
        QComboBox* box = fieldBoxes[f];
        box->clear();
        box->addItem(QStringLiteral("（不导入）"));
        for (int c = 0; c < titles.size(); ++c) {
            QString title = titles.at(c);
            if (mapping->firstDataRow - 1 != mapping->headerRow && !under.value(c).isEmpty())
                title = under.value(c);
            box->addItem(QStringLiteral("第 %1 列 %2").arg(c + 1).arg(title));
        }
        box->setCurrentIndex(mapping->columns[f] + 1);
    }
    yearBox->setValue(mapping->titleYear);
    // The title rows and the rows under them, as the file has them.
    const int first = std::max(0, mapping->headerRow);
    const int last = std::min(int(table.rows.size()), std::max(first, mapping->firstDataRow) + kShownRows);
    rowsView->clear();
    rowsView->setColumnCount(int(titles.size()));
    rowsView->setRowCount(last - first);
    QStringList columnTitles;
    for (int c = 0; c < titles.size(); ++c)
        columnTitles << QStringLiteral("第 %1 列").arg(c + 1);
    rowsView->setHorizontalHeaderLabels(columnTitles);
    QStringList rowTitles;
    for (int r = first; r < last; ++r) {
        rowTitles << QString::number(r + 1);
        const StatementRow& row = table.rows.at(r);
        for (int c = 0; c < row.size(); ++c) {
            const StatementCell& cell = row.at(c);
            rowsView->setItem(r - first, c, new QTableWidgetItem(cell.isNumber ? ShownNumber(cell.number) : cell.text));
        }
    }
    rowsView->setVerticalHeaderLabels(rowTitles);
    rowsView->resizeColumnsToContents();
    if (Open() != QDialog::Accepted)
        return false;
    *mapping = m_mapping;
    return true;
}

void JournalColumnDialog::confirm()
{
    JournalMapping chosen = m_mapping;
    for (int f = 0; f < kJournalFieldCount; ++f)
        chosen.columns[f] = fieldBoxes[f]->currentIndex() - 1;
    chosen.titleYear = yearBox->value();
    QString refusal;
    if (!chosen.hasDate())
        refusal = QStringLiteral("请指定日期所在的列，或者月、日所在的列！");
    else if (!chosen.hasAmounts())
        refusal = QStringLiteral("请指定借方、贷方（收入、支出）或金额所在的列！");
    else if (chosen[JournalField::Date] < 0 && chosen[JournalField::Year] < 0 && chosen.titleYear == 0)
        refusal = QStringLiteral("文件里找不到年份，请指定年所在的列，或者输入年份！");
    if (refusal.isEmpty()) {
        QList<int> used;
        for (int f = 0; f < kJournalFieldCount && refusal.isEmpty(); ++f) {
            if (chosen.columns[f] >= 0 && used.contains(chosen.columns[f]))
                refusal = QStringLiteral("第 %1 列指定给了两项，请改正！").arg(chosen.columns[f] + 1);
            used << chosen.columns[f];
        }
    }
    if (!refusal.isEmpty()) {
        Beep();
        MessageBox(refusal, kTitle, MB_ICONEXCLAMATION);
        return;
    }
    m_mapping = chosen;
    accept();
}

JournalPreviewDialog::JournalPreviewDialog(QWidget* parent)
    : FormDialog(parent, QStringLiteral("JournalPreviewDialog"), QStringLiteral("导入日记帐预览"), kPreviewClient)
{
    summaryBox = new QLabel(this);
    summaryBox->setObjectName(QStringLiteral("summaryBox"));
    summaryBox->setWordWrap(true);
    summaryBox->setGeometry(16, 12, kPreviewClient.width() - 32, 60);
    monthsView = new QTableWidget(this);
    monthsView->setObjectName(QStringLiteral("monthsView"));
    monthsView->setGeometry(16, 100, kPreviewClient.width() - 32, 170);
    monthsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    monthsView->setColumnCount(5);
    monthsView->setHorizontalHeaderLabels({QStringLiteral("月份"), QStringLiteral("笔数"), QStringLiteral("收入（借方）"),
                                           QStringLiteral("支出（贷方）"), QStringLiteral("月末余额")});
    monthsView->verticalHeader()->hide();
    addCaption(QStringLiteral("各月："), 16, monthsView)->move(16, 76);
    problemsView = new QListWidget(this);
    problemsView->setObjectName(QStringLiteral("problemsView"));
    problemsView->setGeometry(16, 300, kPreviewClient.width() - 32, 160);
    addCaption(QStringLiteral("问题："), 16, problemsView)->move(16, 276);
    importButton = addButton(QStringLiteral("导入"), {kPreviewClient.width() - 310, kPreviewClient.height() - 44, 90, 30}, true);
    backButton = addButton(QStringLiteral("返回"), {kPreviewClient.width() - 208, kPreviewClient.height() - 44, 90, 30});
    cancelButton = addButton(QStringLiteral("取消"), {kPreviewClient.width() - 106, kPreviewClient.height() - 44, 90, 30});
    connect(importButton, &QPushButton::clicked, this, [this] {
        m_choice = Import;
        accept();
    });
    connect(backButton, &QPushButton::clicked, this, [this] {
        m_choice = Back;
        accept();
    });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    setFirstField(backButton);
}

JournalPreviewDialog::Choice JournalPreviewDialog::show(const JournalPlan& plan, const QString& account)
{
    m_choice = Cancel;
    setWindowTitle(QStringLiteral("导入日记帐预览 — %1").arg(account));
    QString summary = PlanSummary(plan);
    if (plan.blocked())
        summary += QStringLiteral("\n下面的问题改正以前不能导入：请改好文件后再导入，或者返回重新指定列。");
    summaryBox->setText(summary);
    monthsView->setRowCount(int(plan.months.size()));
    for (int i = 0; i < plan.months.size(); ++i) {
        const PlannedMonth& m = plan.months.at(i);
        const QString cells[] = {QStringLiteral("%1年%2月").arg(m.year).arg(m.month), QString::number(m.entries),
                                 FormatCents(kMoney, m.receiptsCents), FormatCents(kMoney, m.paymentsCents),
                                 FormatCents(kMoney, m.endBalanceCents)};
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            monthsView->setItem(i, c, item);
        }
    }
    monthsView->resizeColumnsToContents();
    problemsView->clear();
    // A file wrong throughout would list a line a problem: the first ones tell what to mend.
    constexpr int kShownProblems = 2000;
    for (const JournalProblem& p : plan.problems) {
        if (problemsView->count() == kShownProblems) {
            problemsView->addItem(QStringLiteral("……还有 %1 个问题没有列出。").arg(plan.problems.size() - kShownProblems));
            break;
        }
        auto* item = new QListWidgetItem((p.blocking ? QString() : QStringLiteral("（提示）")) + ProblemText(p));
        if (p.blocking)
            item->setForeground(Qt::darkRed);
        problemsView->addItem(item);
    }
    if (plan.problems.isEmpty())
        problemsView->addItem(QStringLiteral("没有发现问题。"));
    importButton->setEnabled(!plan.blocked());
    setFirstField(plan.blocked() ? backButton : importButton);
    return Open() == QDialog::Accepted ? m_choice : Cancel;
}

bool ImportJournal(QWidget* owner, const QString& account)
{
    if (RefuseWrite(kTitle))
        return false;
    const QString path = OpenFileName(owner, QDir::homePath(),
                                      QStringLiteral("日记帐 (*.xlsx *.xls *.csv *.txt);;所有文件 (*)"));
    if (path.isEmpty())
        return false;
    const StatementTable table = ReadStatementFile(path);
    if (!table.error.isEmpty()) {
        // The readers speak of statements; here the file was to be a journal.
        QString why = table.error;
        why.replace(QStringLiteral("银行对帐单"), QStringLiteral("日记帐")).replace(QStringLiteral("对帐单"), QStringLiteral("日记帐"));
        return refuseFile(why + QStringLiteral("\n没有导入。"));
    }
    bool done = false;
    Guarded([&] {
        JournalMapping mapping = GuessJournalMapping(table, RememberedJournalHeadings(St.UnitName, account));
        if (mapping.headerRow < 0 || !mapping.hasAmounts()) {
            refuseFile(QStringLiteral("这个文件不像是日记帐：找不到日期、摘要、借方、贷方这样的表头，没有导入。"));
            return;
        }
        JournalColumnDialog columns(owner);
        JournalPreviewDialog preview(owner);
        for (;;) {
            if (!columns.choose(table, &mapping))
                return;
            const JournalLines lines = ReadJournalTable(table, mapping);
            const JournalPlan plan = PlanJournalImport(lines, ReadBookState(St.UnitName, account, lines.entries));
            const JournalPreviewDialog::Choice choice = preview.show(plan, account);
            if (choice == JournalPreviewDialog::Cancel)
                return;
            if (choice == JournalPreviewDialog::Back)
                continue;
            const int written = WriteJournalImport(St.UnitName, account, plan, St.Operator);
            RememberJournalHeadings(St.UnitName, account, table, mapping);
            done = true;
            MessageBox(QStringLiteral("导入了 %1 笔凭证。").arg(written), kTitle, MB_ICONINFORMATION);
            return;
        }
    });
    return done;
}
