#pragma once
// Small pieces both benchmark programs use: ending with a reason, the peak
// memory of the process, one value read from the books.

#include "core/Data_base.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

// Ends the benchmark with the reason, under the program's own name.
[[noreturn]] inline void die(const QString& why)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, qPrintable(why));
    std::exit(1);
}

// The peak resident memory of this process (VmHWM), in kB; -1 when unknown.
inline long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// One value of a statement on the data module's connection, or the end.
inline QVariant scalar(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(QSqlDatabase::database(DataModule1->ADOC));
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        die(QStringLiteral("cannot read: ") + sql + QStringLiteral(": ") + q.lastError().text());
    return q.value(0);
}
