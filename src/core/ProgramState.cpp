#include "core/ProgramState.h"

FSt St;

void SetOperationDate(const QDate& date)
{
    St.OperationDate = date;
    St.Year = quint16(date.year());
    St.Month = quint16(date.month());
    St.Day = quint16(date.day());
}

QString DaysInMonthText(const QDate& date)
{
    switch (date.month()) {
    case 4: case 6: case 9: case 11:
        return QStringLiteral("30");
    case 2:
        return date.year() % 4 == 0 ? QStringLiteral("29") : QStringLiteral("28");
    default:
        return QStringLiteral("31");
    }
}
