#pragma once
// The books on a PostgreSQL server, for several cashiers at once: where the
// server is (songguobu.ini, [Database]), how the program signs in without a
// password in that file, and the server's schema, versioned like the
// single-user book's and created or upgraded as the program opens it.

#include <QString>

class QSqlDatabase;

// Qt's driver name of the server books.
inline constexpr const char* kServerDriver = "QPSQL";

struct ServerSettings {
    QString host;          // a name, an address, or a folder holding the server's socket
    int port = 5432;
    QString name;          // the database
    QString user;
    QString passwordFile;  // a file readable by its owner alone; empty: libpq's own (~/.pgpass)
};

// [Database] Host, Port, Name, User and PasswordFile of songguobu.ini.
ServerSettings ServerSettingsFromIni();

// The first line of a password file. The file must belong to this user and
// be readable by nobody else, as libpq asks of ~/.pgpass; otherwise why says
// so in Chinese and the answer is empty.
QString ReadPasswordFile(const QString& path, QString* why);

// Why the server refused this program, in Chinese on a first line (密码不对,
// 服务器没有响应 with its address and port, 这个用户没有帐簿的权限 …), with the
// server's own text on a second line.
QString WhyServerRefused(const ServerSettings& settings, const QString& serverText);
// Whether the server's text refuses for want of rights (a role without grants).
bool SaysNoRights(const QString& serverText);

// Points db (a QPSQL connection, not yet open) at the server and opens it.
// False with the reason in Chinese.
bool OpenServer(QSqlDatabase& db, const ServerSettings& settings, QString* why);

// Whether a connection reaches the server books.
bool IsServerBook(const QSqlDatabase& db);

// The version of the server books: 0 for an empty database, -1 when it
// cannot be read.
int ServerBookVersion(QSqlDatabase& db);

// Creates the books in an empty database, or brings older ones up to this
// program's version, in one transaction that no second program runs at the
// same time. Books of a newer program are refused. False with the reason.
bool PrepareServerBook(QSqlDatabase& db, QString* why);

// What each session needs of its own: the journal book's work table as a
// temporary table, so that two cashiers preparing books do not meet; each
// run of a statement kept prepared planned for its own values.
bool StartServerSession(QSqlDatabase& db, QString* why);
