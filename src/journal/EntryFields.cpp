#include "EntryFields.h"

#include "platform/Dataset.h"
#include "platform/EditX.h"
#include "platform/Guard.h"
#include "core/Data_base.h"
#include "core/Global.h"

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
        EntryKey = QVariant();
        nameBox->clear();
        if (!number->text().trimmed().isEmpty())
            EntryKey = (DataModule1->*list)->lookup({QStringLiteral("编号")}, {number->ReadNumber().whole}, nameField);
        nameBox->setText(EntryKey.toString());
    }));
}
