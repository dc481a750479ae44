#include "EntryFields.h"

#include "platform/Dataset.h"
#include "platform/EditX.h"
#include "platform/Format.h"
#include "platform/Guard.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "core/SqlDialect.h"

#include <QLabel>

void PairAmountFields(EditX* debit, EditX* credit)
{
    QObject::connect(debit, &QLineEdit::textChanged, credit, [credit](const QString& t) {
        if (!t.isEmpty())
            credit->clear();
    });
    QObject::connect(credit, &QLineEdit::textChanged, debit, [debit](const QString& t) {
        if (!t.isEmpty())
            debit->clear();
    });
}

void ShowNameOnChange(EditX* number, QLabel* nameBox, Dataset* TDataModule1::*list, const QString& nameField)
{
    QObject::connect(number, &QLineEdit::textChanged, nameBox, Guard([=] {
        QVariant name;
        if (!number->text().trimmed().isEmpty())
            name = (DataModule1->*list)->lookup({QStringLiteral("编号")}, {number->ReadNumber().whole}, nameField);
        nameBox->setText(name.toString());
    }));
}

void ReadLookupListsAgain()
{
    if (!BooksOnServer())
        return;
    for (Dataset* list : {DataModule1->SetFenLei, DataModule1->SetJieShuan}) {
        const Dataset::Bookmark at = list->bookmark();
        list->reopen();
        list->gotoBookmark(at);
    }
}

JournalRow EntryRow(const QString& account, const QDate& date, int voucher, const EditX* summary, const EditX* debit,
                    const EditX* credit, const QLabel* category, const QLabel* method, const EditX* remark)
{
    JournalRow row;
    row.unit = St.UnitName;
    row.account = account;
    row.year = date.year();
    row.month = date.month();
    row.day = date.day();
    row.date = date;
    row.voucher = voucher;
    row.summary = summary->text();
    row.debitCents = ToCents(debit->ReadNumber().amount);
    row.creditCents = ToCents(credit->ReadNumber().amount);
    row.category = category->text();
    row.method = method->text();
    row.operatorName = St.Operator;
    row.remark = remark->text();
    return row;
}
