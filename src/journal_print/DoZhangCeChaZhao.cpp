#include "DoZhangCeChaZhao.h"

#include "PrintChaZhao.h"
#include "PrintZhangCe.h"
#include "core/Data_base.h"
#include "core/Global.h"
#include "platform/Dataset.h"
#include "platform/Desktop.h"
#include "platform/EditX.h"
#include "platform/Format.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"
#include "platform/Progress.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

const char* const kBookAmountPattern = "#,###,###,###0.00";

namespace {

[[noreturn]] void fail(const QSqlQuery& q)
{
    const QSqlError e = q.lastError();
    throw DbError(e.databaseText().isEmpty() ? e.text() : e.databaseText());
}

// The entries of the span: unit, account, first and last day.
const char* const kSpan = " from 日记帐 where 单位名称 = :unit and 科目名称 = :account and 日期 between :from and :to";

}  // namespace

// ------------------------------------------------------------ the book

QString BookDirection(qint64 balanceCents)
{
    return balanceCents >= 0 ? QStringLiteral("借") : QStringLiteral("贷");
}

QString BookAmount(qint64 cents)
{
    // From the whole cents, so that every digit is exact however far a long
    // book's sums grow (a double holds the cents of 90 trillion at most).
    return FormatCents(QString::fromLatin1(kBookAmountPattern), cents);
}

int BookPageTotal(int lines)
{
    return (lines + kBookPageLines - 1) / kBookPageLines;
}

BookLines::BookLines(qint64 openingCents, Sink sink) : m_opening(openingCents), m_sink(std::move(sink))
{
    BookLine line;
    line.summary = QStringLiteral("月初余额");
    line.direction = BookDirection(m_opening);
    line.balance = BookAmount(m_opening);
    put(line);
}

void BookLines::put(const BookLine& line)
{
    m_sink(line);
    ++m_lines;
}

void BookLines::total(const QString& label, qint64 debit, qint64 credit)
{
    const qint64 balance = m_opening + m_debit - m_credit;
    BookLine line;
    line.summary = label;
    if (debit > 0)
        line.debit = BookAmount(debit);
    if (credit > 0)
        line.credit = BookAmount(credit);
    line.direction = BookDirection(balance);
    line.balance = BookAmount(balance);
    put(line);
}

void BookLines::add(const BookEntry& e)
{
    if (m_pageClosed) {
        // Another entry follows a full page: the page ends 累计, the next
        // one starts with what it carries forward.
        total(QStringLiteral("累计"), m_debit, m_credit);
        total(QStringLiteral("承前页"), m_debit, m_credit);
        m_pageDebit = m_pageCredit = 0;
        m_onPage = 0;
        m_pageClosed = false;
    }
    m_debit += e.debitCents;
    m_credit += e.creditCents;
    m_pageDebit += e.debitCents;
    m_pageCredit += e.creditCents;
    const qint64 balance = m_opening + m_debit - m_credit;
    BookLine line;
    line.month = e.month;
    line.day = e.day;
    line.voucher = e.voucher;
    line.summary = e.summary;
    line.remark = e.remark;
    if (e.debitCents > 0)
        line.debit = BookAmount(e.debitCents);
    if (e.creditCents > 0)
        line.credit = BookAmount(e.creditCents);
    line.direction = BookDirection(balance);
    line.balance = BookAmount(balance);
    put(line);
    ++m_entries;
    if (++m_onPage == kBookPageEntries) {
        total(QStringLiteral("小计"), m_pageDebit, m_pageCredit);
        m_pageClosed = true;
    }
}

void BookLines::finish()
{
    if (m_entries == 0)
        return;
    if (!m_pageClosed)
        total(QStringLiteral("小计"), m_pageDebit, m_pageCredit);
    total(QStringLiteral("本月累计"), m_debit, m_credit);
    m_pageClosed = false;
    m_onPage = 0;
}

qint64 OpeningBalanceCents(const QString& unit, const QString& account, const QDate& from)
{
    // Every amount through ToCents, as the entries of the book are read, so
    // that the opening balance and the lines below it count alike. The rows
    // come one at a time from the index of balances.
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC, false));
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("select 借方, 贷方 from 日记帐"
                                  " where 单位名称 = :unit and 科目名称 = :account and 日期 < :from")))
        fail(q);
    q.bindValue(QStringLiteral(":unit"), unit);
    q.bindValue(QStringLiteral(":account"), account);
    q.bindValue(QStringLiteral(":from"), from.toString(QStringLiteral("yyyy-MM-dd")));
    if (!q.exec())
        fail(q);
    qint64 cents = 0;
    while (q.next())
        cents += ToCents(q.value(0)) - ToCents(q.value(1));
    if (q.lastError().isValid())
        fail(q);
    return cents;
}

PreparedBook PrepareJournalBook(const QString& unit, const QString& account, const QDate& from, const QDate& to)
{
    const QString connection = DataModule1->ADOC;
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    PreparedBook book;

    // The whole book or nothing: a failure rolls back to the book before.
    Transaction transaction(connection);
    Dataset& clear = *DataModule1->SqlUpdate;
    clear.setSql(QStringLiteral("delete from 日记帐打印"));
    clear.execSql();

    book.openingCents = OpeningBalanceCents(unit, account, from);
    St.Balance = FromCents(book.openingCents);
    St.DebitTotal = St.CreditTotal = 0;

    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("insert into 日记帐打印 (月, 日, 凭证编号, 摘要, 备注, 借方, 贷方, 方向, 余额)"
                                       " values (?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        fail(insert);
    BookLines lines(book.openingCents, [&insert](const BookLine& l) {
        insert.bindValue(0, l.month);
        insert.bindValue(1, l.day);
        insert.bindValue(2, l.voucher);
        insert.bindValue(3, l.summary);
        insert.bindValue(4, l.remark);
        insert.bindValue(5, l.debit);
        insert.bindValue(6, l.credit);
        insert.bindValue(7, l.direction);
        insert.bindValue(8, l.balance);
        if (!insert.exec())
            fail(insert);
    });

    auto bindSpan = [&](QSqlQuery& q) {
        q.bindValue(QStringLiteral(":unit"), unit);
        q.bindValue(QStringLiteral(":account"), account);
        q.bindValue(QStringLiteral(":from"), from.toString(QStringLiteral("yyyy-MM-dd")));
        q.bindValue(QStringLiteral(":to"), to.toString(QStringLiteral("yyyy-MM-dd")));
    };
    QSqlQuery count(db);
    count.setForwardOnly(true);
    if (!count.prepare(QStringLiteral("select count(*)") + QString::fromUtf8(kSpan)))
        fail(count);
    bindSpan(count);
    if (!count.exec() || !count.next())
        fail(count);
    const qint64 total = count.value(0).toLongLong();
    count.finish();

    if (total > 0) {
        // One entry at a time: a long span costs no more memory than a short one.
        QSqlQuery entries(db);
        entries.setForwardOnly(true);
        if (!entries.prepare(QStringLiteral("select 月, 日, 凭证编号, 摘要, 备注, 借方, 贷方") + QString::fromUtf8(kSpan)
                             + QStringLiteral(" order by 日期, 凭证编号, rowid")))
            fail(entries);
        bindSpan(entries);
        if (!entries.exec())
            fail(entries);
        ProgressSteps progress(total);
        BookEntry e;
        while (entries.next()) {
            e.month = entries.value(0).toInt();
            e.day = entries.value(1).toInt();
            e.voucher = entries.value(2).toInt();
            e.summary = entries.value(3).toString();
            e.remark = entries.value(4).toString();
            e.debitCents = ToCents(entries.value(5));
            e.creditCents = ToCents(entries.value(6));
            lines.add(e);
            progress.advance();
        }
        if (entries.lastError().isValid())
            fail(entries);
        lines.finish();
    }
    transaction.commit();

    book.entries = lines.entries();
    book.lines = lines.lines();
    book.debitCents = lines.debitCents();
    book.creditCents = lines.creditCents();
    St.DebitTotal = FromCents(book.debitCents);
    St.CreditTotal = FromCents(book.creditCents);
    return book;
}

BookHeadings HeadingsFor(const QString& unit, const QString& account, const QDate& from, const QDate& to, int lines)
{
    BookHeadings h;
    h.account = account;
    h.unit = unit;
    h.operatorName = St.Operator;
    h.from = from;
    h.to = to;
    h.printed = St.OperationDate;
    h.pageTotal = BookPageTotal(lines);
    QString cls;
    Dataset& accounts = *DataModule1->ZhangCeC;
    if (accounts.active()) {
        const QStringList key{QStringLiteral("单位名称"), QStringLiteral("科目名称")};
        // The account named exactly so, else one that differs in letter case only.
        if (accounts.locate(key, {unit, account}) || accounts.locate(key, {unit, account}, true)) {
            cls = accounts.value(QStringLiteral("分类")).toString();
            h.currency = accounts.value(QStringLiteral("币种")).toString();
            h.remark = accounts.value(QStringLiteral("备注")).toString();
        }
    }
    h.title = cls == QStringLiteral("现金") ? QStringLiteral("现金日记帐") : QStringLiteral("银行日记帐");
    return h;
}

// ------------------------------------------------------------ the search

SearchStatement SearchStatementFor(const SearchCriteria& c)
{
    SearchStatement s;
    QString sql = QStringLiteral("select 年, 月, 日, 凭证编号, 摘要, coalesce(借方, 0) as 借方, coalesce(贷方, 0) as 贷方,"
                                 " 科目名称, 操作员 from 日记帐 where 单位名称 = :unit");
    s.params.insert(QStringLiteral("unit"), c.unit);
    if (c.category) {
        sql += QStringLiteral(" and 凭证分类 = :category");
        s.params.insert(QStringLiteral("category"), *c.category);
    }
    if (c.method) {
        sql += QStringLiteral(" and 结算方式 = :method");
        s.params.insert(QStringLiteral("method"), *c.method);
    }
    if (c.voucher) {
        sql += QStringLiteral(" and 凭证编号 = :voucher");
        s.params.insert(QStringLiteral("voucher"), *c.voucher);
    }
    // An amount is found by the cents the report prints for it, which
    // ToCents gives: the stored values between the two bounds, and only those.
    // Those values count as these cents or one either side in SQLite's own
    // rounding, by which the amount's index (ix_日记帐_借方, _贷方) is kept:
    // the search seeks there to them and to the span.
    auto amount = [&](const QString& column, const QString& key, const std::optional<qint64>& cents) {
        if (!cents)
            return;
        const CentsRange range = AmountsOfCents(*cents);
        sql += QStringLiteral(" and coalesce(%1, 0) between :%2First and :%2Last"
                              " and cast(round(coalesce(%1, 0) * 100) as integer) in (:%2Below, :%2Cents, :%2Above)")
                   .arg(column, key);
        s.params.insert(key + QStringLiteral("First"), range.first);
        s.params.insert(key + QStringLiteral("Last"), range.last);
        s.params.insert(key + QStringLiteral("Below"), *cents - 1);
        s.params.insert(key + QStringLiteral("Cents"), *cents);
        s.params.insert(key + QStringLiteral("Above"), *cents + 1);
    };
    amount(QStringLiteral("借方"), QStringLiteral("debit"), c.debitCents);
    amount(QStringLiteral("贷方"), QStringLiteral("credit"), c.creditCents);
    // "+科目名称" sorts as 科目名称 does but keeps the planner from reading the
    // unit's rows in the order of the balances' index to save the sort: the
    // search reads the rows that its criteria seek, then sorts those.
    sql += QStringLiteral(" and 日期 between :from and :to order by +科目名称, 日期, 凭证编号, rowid");
    s.params.insert(QStringLiteral("from"), c.from.toString(QStringLiteral("yyyy-MM-dd")));
    s.params.insert(QStringLiteral("to"), c.to.toString(QStringLiteral("yyyy-MM-dd")));
    s.sql = sql;
    return s;
}

void OpenSearch(Dataset& rows, const SearchCriteria& criteria)
{
    const SearchStatement s = SearchStatementFor(criteria);
    rows.setSql(s.sql);
    for (auto it = s.params.cbegin(); it != s.params.cend(); ++it)
        rows.setParam(it.key(), it.value());
    rows.open();
}

// ------------------------------------------------------------ the dialog

JournalSearchDialog::JournalSearchDialog(QWidget* parent)
    : FormDialog(parent, QStringLiteral("Form14"), QStringLiteral("查找"), {675, 326}), m_searchReport(new SearchReport(this)),
      m_bookReport(new JournalBookReport(this))
{
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setGeometry(32, 8, 609, 81);

    auto check = [this](const QString& caption, const QRect& at) {
        auto* box = new QCheckBox(caption, GroupBox1);
        box->setGeometry(at);
        box->setFont(SongFont(16, true));
        return box;
    };
    auto list = [this](const QRect& at, const QString& name) {
        auto* box = new QComboBox(GroupBox1);
        box->setGeometry(at);
        box->setFont(SongFont(15));
        box->setAccessibleName(name);
        return box;
    };
    auto field = [this](const QRect& at, int place, int kind, int maxLength, const QString& name) {
        auto* e = new EditX(GroupBox1, place, kind, maxLength);
        e->setGeometry(at);
        e->setFont(SongFont(15));
        e->setAccessibleName(name);
        return e;
    };
    // The switch captions name their inputs; the accessible names say the same.
    CheckBox1 = check(QStringLiteral("凭证分类"), {10, 14, 84, 24});
    DBLookupComboBox1 = list({94, 14, 169, 24}, QStringLiteral("凭证分类"));
    CheckBox2 = check(QStringLiteral("结算方式"), {276, 14, 84, 24});
    DBLookupComboBox2 = list({360, 14, 169, 24}, QStringLiteral("结算方式"));
    CheckBox3 = check(QStringLiteral("凭证编号"), {10, 46, 84, 24});
    Edit1 = field({94, 46, 169, 24}, 1, EditX::WholeNumber, 9, QStringLiteral("凭证编号"));
    CheckBox4 = check(QStringLiteral("借方"), {276, 46, 54, 24});
    Edit2 = field({330, 46, 97, 24}, 2, EditX::Money, 32767, QStringLiteral("借方"));
    CheckBox5 = check(QStringLiteral("贷方"), {442, 46, 54, 24});
    Edit3 = field({496, 46, 97, 24}, 3, EditX::Money, 32767, QStringLiteral("贷方"));

    const QLocale chinese(QLocale::Chinese, QLocale::China);
    auto calendar = [this, &chinese](int x, const QString& name) {
        auto* c = new QCalendarWidget(this);
        c->setGeometry(x, 96, 267, 161);
        c->setLocale(chinese);
        c->setFont(SongFont(12));
        c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        c->setGridVisible(true);
        c->setAccessibleName(name);
        return c;
    };
    MonthCalendar1 = calendar(32, QStringLiteral("起始日期"));
    MonthCalendar2 = calendar(376, QStringLiteral("终止日期"));
    StaticText1 = new QLabel(QStringLiteral("至"), this);
    StaticText1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StaticText1->setAlignment(Qt::AlignCenter);
    StaticText1->setFont(SongFont(64, true));
    StaticText1->setGeometry(302, 136, 71, 80);

    BitBtn1 = addButton(QStringLiteral("确定"), {216, 265, 81, 33}, true);
    BitBtn2 = addButton(QStringLiteral("取消"), {376, 265, 81, 33});
    for (QPushButton* b : {BitBtn1, BitBtn2})
        b->setFont(SongFont(16, true));
    setFirstField(MonthCalendar1);

    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(CheckBox2, &QCheckBox::clicked, this, [this] { CheckBox2Click(); });
    connect(CheckBox3, &QCheckBox::clicked, this, [this] { CheckBox3Click(); });
    connect(CheckBox4, &QCheckBox::clicked, this, [this] { CheckBox4Click(); });
    connect(CheckBox5, &QCheckBox::clicked, this, [this] { CheckBox5Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, Guard([this] { BitBtn1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

int JournalSearchDialog::Open(const QString& caption, const QString& account)
{
    m_searching = caption == QStringLiteral("查找");
    m_account = account;
    setWindowTitle(caption);
    FormShow();
    return FormDialog::Open();
}

namespace {
// Fills a name list from its dataset, keeping the name chosen last time.
// A list whose dataset is not open starts switched off.
void fillList(QComboBox* list, QCheckBox* onOff, const Dataset* names, const QString& field)
{
    const QString chosen = list->currentText();
    list->clear();
    const int column = names && names->active() ? names->fieldIndex(field) : -1;
    if (column >= 0)
        for (int row = 0; row < names->recordCount(); ++row)
            list->addItem(names->valueAt(row, column).toString());
    list->setCurrentIndex(chosen.isEmpty() ? -1 : list->findText(chosen));
    onOff->setChecked(column >= 0);
    list->setEnabled(column >= 0);
}
}  // namespace

void JournalSearchDialog::FormShow()
{
    // In book printing the criteria take no part: they show greyed out.
    GroupBox1->setEnabled(m_searching);
    fillList(DBLookupComboBox1, CheckBox1, DataModule1->SetFenLei, QStringLiteral("分类名称"));
    fillList(DBLookupComboBox2, CheckBox2, DataModule1->SetJieShuan, QStringLiteral("结算名称"));
    for (QCheckBox* c : {CheckBox3, CheckBox4, CheckBox5})
        c->setChecked(true);
    for (EditX* e : {Edit1, Edit2, Edit3}) {
        e->setEnabled(true);
        e->clear();
    }
    MonthCalendar1->setSelectedDate(St.OperationDate);
    MonthCalendar2->setSelectedDate(St.OperationDate);
}

void JournalSearchDialog::CheckBox1Click() { DBLookupComboBox1->setEnabled(CheckBox1->isChecked()); }
void JournalSearchDialog::CheckBox2Click() { DBLookupComboBox2->setEnabled(CheckBox2->isChecked()); }
void JournalSearchDialog::CheckBox3Click() { Edit1->setEnabled(CheckBox3->isChecked()); }
void JournalSearchDialog::CheckBox4Click() { Edit2->setEnabled(CheckBox4->isChecked()); }
void JournalSearchDialog::CheckBox5Click() { Edit3->setEnabled(CheckBox5->isChecked()); }

SearchCriteria JournalSearchDialog::Criteria() const
{
    SearchCriteria c;
    c.unit = St.UnitName;
    c.from = MonthCalendar1->selectedDate();
    c.to = MonthCalendar2->selectedDate();
    if (CheckBox1->isChecked() && DBLookupComboBox1->currentIndex() >= 0)
        c.category = DBLookupComboBox1->currentText();
    if (CheckBox2->isChecked() && DBLookupComboBox2->currentIndex() >= 0)
        c.method = DBLookupComboBox2->currentText();
    if (CheckBox3->isChecked() && !Edit1->text().isEmpty())
        c.voucher = Edit1->ReadNumber().whole;
    if (CheckBox4->isChecked() && !Edit2->text().isEmpty())
        c.debitCents = ToCents(Edit2->ReadNumber().amount);
    if (CheckBox5->isChecked() && !Edit3->text().isEmpty())
        c.creditCents = ToCents(Edit3->ReadNumber().amount);
    return c;
}

void JournalSearchDialog::refuse(const QString& text)
{
    Beep();
    MessageBox(text, windowTitle(), MB_ICONEXCLAMATION);
}

void JournalSearchDialog::BitBtn1Click()
{
    const QDate from = MonthCalendar1->selectedDate();
    const QDate to = MonthCalendar2->selectedDate();
    if (to < from) {
        refuse(QStringLiteral("日期颠倒，请重输！"));
        return;
    }
    if (m_searching)
        search(from, to);
    else
        printBook(from, to);
}

void JournalSearchDialog::search(const QDate& from, const QDate& to)
{
    SearchCriteria criteria = Criteria();
    criteria.from = from;
    criteria.to = to;
    Dataset& rows = *DataModule1->Print1;
    OpenSearch(rows, criteria);
    if (rows.isEmpty()) {
        rows.close();
        refuse(QStringLiteral("没有资料，不能打印！"));
        return;
    }
    m_searchReport->Show();
    rows.close();  // the rows found are not kept after the preview
}

void JournalSearchDialog::printBook(const QDate& from, const QDate& to)
{
    // The gauge is empty again after the preview, or after a failure.
    struct EmptyGauge {
        ~EmptyGauge() { ShowProgress(0); }
    } emptyGauge;
    // The book is laid out through a work table, which damaged books do not take.
    if (DataModule1->Damaged) {
        refuse(QStringLiteral("帐簿文件已损坏，不能打印帐本。请用备份的帐簿文件替换它。"));
        return;
    }
    const QString& account = m_account;
    const PreparedBook book = PrepareJournalBook(St.UnitName, account, from, to);
    if (book.entries == 0) {
        refuse(QStringLiteral("没有资料，不能打印！"));
        return;
    }
    Dataset& lines = *DataModule1->Print1;
    lines.setSql(QStringLiteral("select * from 日记帐打印 order by rowid"));
    lines.open();
    m_bookReport->SetHeadings(HeadingsFor(St.UnitName, account, from, to, lines.recordCount()));
    m_bookReport->Show();
    lines.close();
}
