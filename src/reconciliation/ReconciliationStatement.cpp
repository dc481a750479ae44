#include "ReconciliationStatement.h"

#include "ItemEditor.h"
#include "StatementReport.h"
#include "ReconciliationItems.h"
#include "core/Announcements.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "core/ListWindow.h"
#include "platform/Dataset.h"
#include "platform/DbGrid.h"
#include "platform/EditX.h"
#include "platform/Format.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {
// Wide enough for the five columns at their designed widths, whole item captions included.
const QSize kClient(736, 446);
const ListCommand kCommands[4] = {ListCommand::Add, ListCommand::Change, ListCommand::Delete, ListCommand::Print};
// 项目编号, 企业项目, 企业金额, 银行项目, 银行金额; the other eight columns are hidden.
const QVector<int> kWidths = {64, 200, 110, 200, 110};
// Room under the grid for the adjusted balances.
constexpr int kBalanceRow = 32;
}  // namespace

std::function<bool(QWidget*, ListCommand, const QString&)> ReconciliationStatement::BankStatementCommand;

ReconciliationStatement::ReconciliationStatement(QWidget* parent)
    : FormDialog(parent, QStringLiteral("form18"), QStringLiteral("余额调节表"), kClient), m_editor(new ItemEditor(this)),
      m_printout(new StatementReport(this))
{
    // A statement can be long: the window may be made larger.
    setMinimumSize(kClient);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    List = new DialogList(this, kClient, [this](ListCommand command) { buttonClicked(command); });
    for (int i = 0; i < 4; ++i) {
        Buttons[i] = List->makeButton(List, kCommands[i], {16 + 72 * i, 16, 65, 25});
        Buttons[i]->setObjectName(QStringLiteral("Button%1").arg(i + 1));
        Buttons[i]->setAutoDefault(false);
    }
    CountBox = List->makeCountBox(List, {344, 18}, {408, 16, 113, 25});
    itemGrid = List->makeGrid(List, DataModule1->ZhangCeTiaoJieBiao, QStringLiteral("银行余额调节表"), kWidths);
    importButton = List->makeButton(List, ListCommand::ImportStatement, {536, 16, 90, 25});
    matchButton = List->makeButton(List, ListCommand::MatchStatement, {632, 16, 88, 25});
    for (QPushButton* b : {importButton, matchButton}) {
        b->setAutoDefault(false);
        b->setVisible(bool(BankStatementCommand));
    }
    balanceBox = new QLabel(List);
    balanceBox->setAccessibleName(QStringLiteral("调节后的存款余额"));
    itemGrid->setGeometry(16, 48, kClient.width() - 32, kClient.height() - 64 - kBalanceRow);
    balanceBox->setGeometry(16, kClient.height() - 16 - kBalanceRow + 6, kClient.width() - 32, kBalanceRow - 8);
    Dataset* items = DataModule1->ZhangCeTiaoJieBiao;
    connect(items, &Dataset::reset, this, [this] { showBalances(); });
    connect(items, &Dataset::rowChanged, this, [this] { showBalances(); });
    connect(items, &Dataset::rowInserted, this, [this] { showBalances(); });
    connect(items, &Dataset::rowRemoved, this, [this] { showBalances(); });
    itemGrid->setColumnAlignment(2, Qt::AlignRight);  // 企业金额
    itemGrid->setColumnAlignment(4, Qt::AlignRight);  // 银行金额
    setFirstField(itemGrid);
    List->follow(m_editor);
}

int ReconciliationStatement::OpenFor(const QString& account)
{
    m_account = account;
    setWindowTitle(account + QStringLiteral("余额调节表"));
    FormShow();
    return Open();
}

void ReconciliationStatement::FormShow()
{
    Dataset& items = *DataModule1->ZhangCeTiaoJieBiao;
    items.setSql(QStringLiteral("select * from 银行余额调节表 where 单位名称 = :unit and 科目名称 = :account"
                                " and 年 = :year and 月 = :month order by 项目编号"));
    items.setParam(QStringLiteral("unit"), St.UnitName);
    items.setParam(QStringLiteral("account"), m_account);
    items.setParam(QStringLiteral("year"), St.Year);
    items.setParam(QStringLiteral("month"), St.Month);
    items.open();
    List->ShowCount();
    List->ApplyColumnWidths();
    for (int c = 0; c < kWidths.size(); ++c)
        itemGrid->setColumnReadOnly(c, true);
}

void ReconciliationStatement::buttonClicked(ListCommand command)
{
    Dataset& items = *DataModule1->ZhangCeTiaoJieBiao;
    switch (command) {
    case ListCommand::Add:
        m_editor->openNew(m_account, NextItemNumber(St.UnitName, m_account, St.Year, St.Month));
        break;
    case ListCommand::Change:
        if (List->RefuseWhenEmpty(QStringLiteral("没有资料可以更改！")))
            return;
        m_editor->openChange(items.bookmark().rowid);
        break;
    case ListCommand::Delete: {
        if (List->RefuseWhenEmpty(QStringLiteral("没有资料可以删除！")) || !List->ConfirmDeletion())
            return;
        BooksWrite write({{QStringLiteral("银行余额调节表")}, St.UnitName, {m_account}, {{St.Year, St.Month}},
                          {items.bookmark().rowid}});
        items.remove();
        write.commit();
        break;
    }
    case ListCommand::Print:
        if (List->RefuseWhenEmpty(QStringLiteral("没有资料，不能打印！")))
            return;
        m_printout->Show();
        items.first();
        break;
    case ListCommand::ImportStatement:
    case ListCommand::MatchStatement:
        bankStatementCommand(command);
        break;
    default:
        break;
    }
}

void ReconciliationStatement::bankStatementCommand(ListCommand command)
{
    if (BankStatementCommand && BankStatementCommand(this, command, m_account))
        Guarded([this] { FormShow(); });
}

void ReconciliationStatement::showBalances()
{
    const Dataset& items = *DataModule1->ZhangCeTiaoJieBiao;
    if (!items.active() || items.isEmpty()) {
        balanceBox->clear();
        return;
    }
    const int book = items.fieldIndex(QStringLiteral("企业合计")), bank = items.fieldIndex(QStringLiteral("银行合计"));
    qint64 bookCents = 0, bankCents = 0;
    for (int row = 0; row < items.recordCount(); ++row) {
        bookCents += ToCents(items.valueAt(row, book));
        bankCents += ToCents(items.valueAt(row, bank));
    }
    const QString pattern = QStringLiteral("#,###,###,##0.00");
    const QString sums = QStringLiteral("调节后的存款余额：企业 %1，银行 %2，")
                             .arg(FormatCents(pattern, bookCents), FormatCents(pattern, bankCents));
    balanceBox->setStyleSheet(bookCents == bankCents ? QString() : QStringLiteral("color: red"));
    balanceBox->setText(sums + (bookCents == bankCents ? QStringLiteral("平衡")
                                                       : QStringLiteral("相差 %1").arg(FormatCents(pattern, bookCents - bankCents))));
}

void ReconciliationStatement::closed() { Guarded([this] { List->SaveColumnWidths(); }); }

void ReconciliationStatement::resizeEvent(QResizeEvent* event)
{
    FormDialog::resizeEvent(event);
    itemGrid->setGeometry(16, 48, qMax(0, width() - 32), qMax(0, height() - 64 - kBalanceRow));
    balanceBox->setGeometry(16, height() - 16 - kBalanceRow + 6, qMax(0, width() - 32), kBalanceRow - 8);
}
