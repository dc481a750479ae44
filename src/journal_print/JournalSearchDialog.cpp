#include "JournalSearchDialog.h"

#include "JournalBook.h"
#include "SearchReport.h"
#include "JournalBookReport.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "platform/Dataset.h"
#include "platform/Desktop.h"
#include "platform/EditX.h"
#include "platform/Format.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"
#include "platform/Progress.h"
#include "platform/TableRows.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

JournalSearchDialog::JournalSearchDialog(QWidget* parent)
    : FormDialog(parent, QStringLiteral("Form14"), QStringLiteral("查找"), {675, 326}), m_searchReport(new SearchReport(this)),
      m_bookReport(new JournalBookReport(this))
{
    criteriaGroup = new QGroupBox(this);
    criteriaGroup->setGeometry(32, 8, 609, 81);

    auto check = [this](const QString& caption, const QRect& at) {
        auto* box = new QCheckBox(caption, criteriaGroup);
        box->setGeometry(at);
        box->setFont(SongFont(16, true));
        return box;
    };
    auto list = [this](const QRect& at, const QString& name) {
        auto* box = new QComboBox(criteriaGroup);
        box->setGeometry(at);
        box->setFont(SongFont(15));
        box->setAccessibleName(name);
        return box;
    };
    auto field = [this](const QRect& at, int place, int kind, int maxLength, const QString& name) {
        auto* e = new EditX(criteriaGroup, place, kind, maxLength);
        e->setGeometry(at);
        e->setFont(SongFont(15));
        e->setAccessibleName(name);
        return e;
    };
    // The switch captions name their inputs; the accessible names say the same.
    categoryCheck = check(QStringLiteral("凭证分类"), {10, 14, 84, 24});
    categoryBox = list({94, 14, 169, 24}, QStringLiteral("凭证分类"));
    methodCheck = check(QStringLiteral("结算方式"), {276, 14, 84, 24});
    methodBox = list({360, 14, 169, 24}, QStringLiteral("结算方式"));
    voucherCheck = check(QStringLiteral("凭证编号"), {10, 46, 84, 24});
    voucherEdit = field({94, 46, 169, 24}, 1, EditX::WholeNumber, 9, QStringLiteral("凭证编号"));
    debitCheck = check(QStringLiteral("借方"), {276, 46, 54, 24});
    debitEdit = field({330, 46, 97, 24}, 2, EditX::Money, 32767, QStringLiteral("借方"));
    creditCheck = check(QStringLiteral("贷方"), {442, 46, 54, 24});
    creditEdit = field({496, 46, 97, 24}, 3, EditX::Money, 32767, QStringLiteral("贷方"));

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
    fromCalendar = calendar(32, QStringLiteral("起始日期"));
    toCalendar = calendar(376, QStringLiteral("终止日期"));
    toLabel = new QLabel(QStringLiteral("至"), this);
    toLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    toLabel->setAlignment(Qt::AlignCenter);
    toLabel->setFont(SongFont(64, true));
    toLabel->setGeometry(302, 136, 71, 80);

    okButton = addButton(QStringLiteral("确定"), {216, 265, 81, 33}, true);
    cancelButton = addButton(QStringLiteral("取消"), {376, 265, 81, 33});
    for (QPushButton* b : {okButton, cancelButton})
        b->setFont(SongFont(16, true));
    setFirstField(fromCalendar);

    connect(categoryCheck, &QCheckBox::clicked, this, [this] { categorySwitched(); });
    connect(methodCheck, &QCheckBox::clicked, this, [this] { methodSwitched(); });
    connect(voucherCheck, &QCheckBox::clicked, this, [this] { voucherSwitched(); });
    connect(debitCheck, &QCheckBox::clicked, this, [this] { debitSwitched(); });
    connect(creditCheck, &QCheckBox::clicked, this, [this] { creditSwitched(); });
    connect(okButton, &QPushButton::clicked, this, Guard([this] { confirm(); }));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

int JournalSearchDialog::Open(ListCommand command, const QString& account)
{
    m_searching = command == ListCommand::Search;
    m_account = account;
    setWindowTitle(CommandCaption(command));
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
    criteriaGroup->setEnabled(m_searching);
    fillList(categoryBox, categoryCheck, DataModule1->SetFenLei, QStringLiteral("分类名称"));
    fillList(methodBox, methodCheck, DataModule1->SetJieShuan, QStringLiteral("结算名称"));
    for (QCheckBox* c : {voucherCheck, debitCheck, creditCheck})
        c->setChecked(true);
    for (EditX* e : {voucherEdit, debitEdit, creditEdit}) {
        e->setEnabled(true);
        e->clear();
    }
    fromCalendar->setSelectedDate(St.OperationDate);
    toCalendar->setSelectedDate(St.OperationDate);
}

void JournalSearchDialog::categorySwitched() { categoryBox->setEnabled(categoryCheck->isChecked()); }
void JournalSearchDialog::methodSwitched() { methodBox->setEnabled(methodCheck->isChecked()); }
void JournalSearchDialog::voucherSwitched() { voucherEdit->setEnabled(voucherCheck->isChecked()); }
void JournalSearchDialog::debitSwitched() { debitEdit->setEnabled(debitCheck->isChecked()); }
void JournalSearchDialog::creditSwitched() { creditEdit->setEnabled(creditCheck->isChecked()); }

SearchCriteria JournalSearchDialog::Criteria() const
{
    SearchCriteria c;
    c.unit = St.UnitName;
    c.from = fromCalendar->selectedDate();
    c.to = toCalendar->selectedDate();
    if (categoryCheck->isChecked() && categoryBox->currentIndex() >= 0)
        c.category = categoryBox->currentText();
    if (methodCheck->isChecked() && methodBox->currentIndex() >= 0)
        c.method = methodBox->currentText();
    if (voucherCheck->isChecked() && !voucherEdit->text().isEmpty())
        c.voucher = voucherEdit->ReadNumber().whole;
    if (debitCheck->isChecked() && !debitEdit->text().isEmpty())
        c.debitCents = ToCents(debitEdit->ReadNumber().amount);
    if (creditCheck->isChecked() && !creditEdit->text().isEmpty())
        c.creditCents = ToCents(creditEdit->ReadNumber().amount);
    return c;
}

void JournalSearchDialog::refuse(const QString& text)
{
    Beep();
    MessageBox(text, windowTitle(), MB_ICONEXCLAMATION);
}

void JournalSearchDialog::confirm()
{
    const QDate from = fromCalendar->selectedDate();
    const QDate to = toCalendar->selectedDate();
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
    const QString connection = DataModule1->ADOC;
    // The rows found are not kept after the preview, nor after a failure.
    struct DropResult {
        QString connection;
        ~DropResult()
        {
            try {
                DropSearchResult(connection);
            } catch (const std::exception&) {
                // A table left over goes with the next search or the connection.
            }
        }
    } dropResult{connection};
    if (FillSearchResult(connection, criteria) == 0) {
        refuse(QStringLiteral("没有资料，不能打印！"));
        return;
    }
    const TableRows rows(connection, QString::fromUtf8(kSearchResult));
    m_searchReport->Show(rows);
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
    // The lines are read from the work table a page at a time.
    const TableRows lines(DataModule1->ADOC, QStringLiteral("日记帐打印"));
    m_bookReport->SetHeadings(HeadingsFor(St.UnitName, account, from, to, lines.count()));
    m_bookReport->Show(lines);
}
