#include "CoverDialog.h"

#include "CoverReport.h"
#include "core/DataModule.h"
#include "platform/Dataset.h"
#include "platform/EditX.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>


CoverDialog::CoverDialog(QWidget* parent) : FormDialog(parent, QStringLiteral("Form31"), QStringLiteral("封面打印"), {372, 291})
{
    Edits[0] = addField(QStringLiteral("帐本名称"), 16, {112, 16, 241, 23}, 1, 0, 112);
    for (int i = 0; i < 3; ++i) {
        const char* heads[3] = {"单位主管", "财务主管", "主办会计"};
        const int y = 88 + 32 * i;
        Edits[1 + 2 * i] = addField(QString::fromUtf8(heads[i]), 16, {112, y, 113, 23}, 2 + 2 * i, 0, 112);
        Edits[2 + 2 * i] = new EditX(this, 3 + 2 * i, 0, 112);
        Edits[2 + 2 * i]->setGeometry(240, y, 113, 23);
        Edits[2 + 2 * i]->setAccessibleName(QString::fromUtf8(heads[i]) + QStringLiteral("姓名"));
        Edits[1 + 2 * i]->setAccessibleName(QString::fromUtf8(heads[i]) + QStringLiteral("职务"));
    }
    for (int i = 0; i < 7; ++i)
        Edits[i]->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
    auto heading = [this](const QString& text, int x) {
        auto* l = new QLabel(text, this);
        l->setGeometry(x, 56, 100, 20);
    };
    heading(QStringLiteral("负责人"), 16);
    heading(QStringLiteral("职务"), 112);
    heading(QStringLiteral("姓名"), 240);
    startDateEdit = new QDateEdit(QDate(2003, 12, 18), this);
    startDateEdit->setObjectName(QStringLiteral("DateTimePicker1"));
    startDateEdit->setCalendarPopup(true);
    startDateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    startDateEdit->setGeometry(112, 192, 145, 23);
    addCaption(QStringLiteral("启用日期"), 16, startDateEdit);
    setFirstField(Edits[0]);
    okButton = addButton(QStringLiteral("确定"), {80, 240, 81, 33}, true);
    cancelButton = addButton(QStringLiteral("取消"), {208, 240, 81, 33});
    connect(okButton, &QPushButton::clicked, this, Guard([this] { confirm(); }));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// The texts are typed anew for each cover; the date stays as last chosen.
int CoverDialog::Show()
{
    // The list goes back to its first row after each preview; the cover stays with the unit chosen.
    const Dataset& units = *DataModule1->SetDanWei;
    m_unit = units.recNo() >= 0 ? units.value(QStringLiteral("单位名称")).toString() : QString();
    for (EditX* e : Edits)
        e->clear();
    return Open();
}

void CoverDialog::confirm()
{
    Dataset& units = *DataModule1->SetDanWei;
    CoverReport cover;
    cover.UnitName->setText(m_unit);
    cover.BookName->setText(Edits[0]->text());
    for (int i = 0; i < 6; ++i)
        cover.Persons[i]->setText(Edits[1 + i]->text());
    cover.StartDate->setText(startDateEdit->date().toString(QStringLiteral("yyyy-MM-dd")));
    Preview(cover.report);
    units.first();
}
