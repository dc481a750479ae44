#pragma once
// How the books' failures travel: every database failure is thrown as one
// exception type carrying the database's own words.

#include <QString>
#include <stdexcept>

// Every database failure is thrown as a DbError carrying the database's own text.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& text, bool reported = false)
        : std::runtime_error(text.toStdString()), m_text(text), m_reported(reported) {}
    QString text() const { return m_text; }
    // True when the person has already been shown this error (a refused post
    // is shown by the dataset's post-error handler), so nobody shows it twice.
    bool reported() const { return m_reported; }

private:
    QString m_text;
    bool m_reported;
};

class QSqlError;
class QSqlQuery;
// Throws the failure of a statement as a DbError with the database's own text.
[[noreturn]] void ThrowQueryError(const QSqlQuery& query);

// The database's own words from its report: a server's severity, context
// and error code left out; SQLite's text as it is.
QString DatabaseWords(const QString& text);
// The same of an error: its database text, or Qt's own where it has none.
QString DatabaseWords(const QSqlError& error);
