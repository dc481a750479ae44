#pragma once
// The program-wide state and the values that list windows and their dialogs
// hand to each other.

#include <QDate>
#include <QString>
#include <QVariant>

struct FSt {
    // Nobody signed in and no unit chosen until the start sets them; empty,
    // not null, texts, since they are bound into SQL as text.
    QString Operator = QStringLiteral("");  // current operator
    QString UnitName = QStringLiteral("");  // current unit
    quint16 Year = 0;        // parts of the operation date
    quint16 Month = 0;
    quint16 Day = 0;
    QDate StartDate;         // the system date at start; never changed
    QDate OperationDate;     // the working date written into new rows
    qint32 Counter = 0;      // work values whose use each window tells
    double Balance = 0;
    double DebitTotal = 0;
    double CreditTotal = 0;
};

extern FSt St;
extern QString TextBuf;   // bookmark of the row being changed, typed password, composed texts
extern QString TabText;   // caption of the current tab
extern qint32 Answer;     // answer of the last yes/no box (6 = yes)
extern bool AddMode;      // true: opened by "新增" (or "查找"); false: "更改" (or "帐本打印")
extern QVariant EntryKey; // result of the last look-up an editor made; empty when nothing was found

// Sets the operation date and its parts.
void SetOperationDate(const QDate& date);

// The number of days of the date's month as two characters: "30" for April,
// June, September and November, "31" for the other months but February, and
// for February "29" in years divisible by 4, else "28".
QString DaysInMonthText(const QDate& date);
