#pragma once
// The program-wide state: who works, in which unit, on which date. Windows
// hand each other their work as arguments, not through here.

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
};

extern FSt St;

// Sets the operation date and its parts.
void SetOperationDate(const QDate& date);

// The number of days of the date's month as two characters: "30" for April,
// June, September and November, "31" for the other months but February, and
// for February "29" in years divisible by 4, else "28".
QString DaysInMonthText(const QDate& date);
