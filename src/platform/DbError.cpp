#include "DbError.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

void ThrowQueryError(const QSqlQuery& query)
{
    throw DbError(DatabaseWords(query.lastError()));
}

QString DatabaseWords(const QSqlError& error)
{
    const QString text = error.databaseText();
    if (!text.trimmed().isEmpty())
        return DatabaseWords(text);
    // Qt refuses a statement on a connection that is no longer open without
    // any words of its own (and the driver's message may be gone with it).
    return error.text().trimmed().isEmpty() ? QStringLiteral("no connection to the server") : error.text();
}

QString DatabaseWords(const QString& text)
{
    // A server's report: "ERROR:  <message>", then where in its own code it
    // arose (CONTEXT) and its error code, which tell the cashier nothing.
    static const QRegularExpression severity(QStringLiteral(R"(^(ERROR|FATAL|错误|致命错误)[:：]\s+)"));
    static const QRegularExpression tail(QStringLiteral(R"(\n(CONTEXT|上下文)[:：][\s\S]*$|\n\([0-9A-Z]{5}\)\s*$)"));
    QString words = text;
    if (!severity.match(words).hasMatch())
        return text;
    words.remove(severity);
    words.remove(tail);
    return words.trimmed();
}
