#include "BankStatementCommands.h"

#include "ColumnMappingDialog.h"
#include "StatementFile.h"
#include "StatementImport.h"
#include "StatementMatching.h"
#include "StatementMatchingWindow.h"
#include "core/Announcements.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "platform/Dataset.h"
#include "platform/Format.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"

#include <QDir>

namespace {
const QString kTitle = QStringLiteral("导入对帐单");
const QString kMoney = QStringLiteral("#,###,###,##0.00");

bool refuseFile(const QString& why)
{
    Beep();
    MessageBox(why, kTitle, MB_ICONERROR);
    return false;
}
}  // namespace

bool ImportBankStatement(QWidget* owner, const QString& account)
{
    if (RefuseWrite(kTitle))
        return false;
    const QString path = OpenFileName(owner, QDir::homePath(),
                                      QStringLiteral("银行对帐单 (*.csv *.xlsx *.xls *.txt);;所有文件 (*)"));
    if (path.isEmpty())
        return false;
    const StatementTable table = ReadStatementFile(path);
    if (!table.error.isEmpty())
        return refuseFile(table.error);
    bool done = false;
    Guarded([&] {
        ColumnMapping mapping = GuessMapping(table, RememberedHeadingsOf(St.UnitName, account));
        if (mapping.headerRow < 0) {
            refuseFile(QStringLiteral("这个文件不像是银行对帐单：找不到交易日期、金额、余额这样的表头，没有导入。"));
            return;
        }
        // Without a date or an amount under a heading of its own there is nothing to map.
        if (!mapping.usable()) {
            refuseFile(ReadStatementLines(table, mapping).error + QStringLiteral("\n没有导入。"));
            return;
        }
        ColumnMappingDialog dialog(owner);
        if (!dialog.choose(table, &mapping))
            return;
        const StatementLines read = ReadStatementLines(table, mapping);
        if (!read.error.isEmpty()) {
            refuseFile(read.error + QStringLiteral("\n没有导入。"));
            return;
        }
        if (const std::optional<BalanceBreak> gap = FindBalanceBreak(read.lines)) {
            const StatementLine& line = read.lines.at(gap->index);
            const QString text =
                QStringLiteral("对帐单第 %1 行（%2）的余额是 %3，按上一行的余额和本行的收支应是 %4，相差 %5。\n"
                               "可能漏了交易，或者收入、支出列指定反了。是否仍然导入？")
                    .arg(line.sourceRow)
                    .arg(line.date.toString(Qt::ISODate), FormatCents(kMoney, gap->foundCents),
                         FormatCents(kMoney, gap->expectedCents), FormatCents(kMoney, gap->foundCents - gap->expectedCents));
            if (MessageBox(text, kTitle, MB_YESNO | MB_ICONQUESTION) != IDYES)
                return;
        }
        if (const std::optional<StrayDate> stray = FindStrayDate(read.lines, St.OperationDate)) {
            const StatementLine& line = read.lines.at(stray->index);
            const QString where =
                stray->afterOperationDate
                    ? QStringLiteral("在操作日期 %1 之后").arg(St.OperationDate.toString(Qt::ISODate))
                    : QStringLiteral("不在对帐单的月份（%1 至 %2）里")
                          .arg(stray->firstMonth.toString(QStringLiteral("yyyy-MM")),
                               stray->lastMonth.toString(QStringLiteral("yyyy-MM")));
            const QString text = QStringLiteral("对帐单第 %1 行的日期 %2 %3，可能是银行文件有误。是否仍然导入？")
                                     .arg(line.sourceRow)
                                     .arg(line.date.toString(Qt::ISODate), where);
            if (MessageBox(text, kTitle, MB_YESNO | MB_ICONQUESTION) != IDYES)
                return;
        }
        ImportCount count;
        {
            // The headings and the lines are one write, told as one.
            BooksWrite write({{}, St.UnitName, {account}, {}, {}});
            RememberHeadings(St.UnitName, account, table, mapping);
            count = ImportStatementLines(St.UnitName, account, read.lines);
            write.commit();
        }
        int matched = 0;
        for (const auto& [year, month] : std::as_const(count.months))
            matched += MatchMonth(St.UnitName, account, year, month, MatchWindowDays());
        done = true;
        MessageBox(QStringLiteral("导入了 %1 行，其中 %2 行与日记帐自动对上；已经导入过的 %3 行没有再导入。")
                       .arg(count.imported)
                       .arg(matched)
                       .arg(count.skipped),
                   kTitle, MB_ICONINFORMATION);
    });
    return done;
}

bool MatchBankStatement(QWidget* owner, const QString& account)
{
    StatementMatchingWindow window(owner);
    return window.OpenFor(account);
}
