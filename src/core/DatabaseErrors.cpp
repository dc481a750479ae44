#include "core/DatabaseErrors.h"

#include <QLatin1StringView>

namespace {

// SQLite's messages, as its library words them, and what each means for the
// cashier. The first match wins: "unable to open database file" is what a
// write in a read-only folder ends with, when the journal cannot be created.
const struct {
    const char* needles[4];  // unused places stay null
    const char* explanation;
} kCauses[] = {
    {{"readonly database"},
     "帐簿文件是只读的，不能保存修改。"},
    {{"unable to open database file"},
     "不能打开或写入帐簿文件：帐簿文件所在的文件夹可能是只读的，或者帐簿文件已被移走。"},
    {{"database is locked", "database table is locked", "database schema is locked", "locking protocol"},
     "帐簿文件正被另一个程序使用，暂时不能读写。请关闭其他使用帐簿的程序后再试。"},
    {{"database or disk is full", "disk is full"},
     "磁盘已满，不能保存修改。请腾出磁盘空间后再试。"},
    {{"file is not a database", "disk image is malformed", "corrupt"},
     "帐簿文件已损坏，或者不是松果簿的帐簿。请用备份的帐簿文件替换它。"},
    {{"no such table", "no such column", "has no column named"},
     "帐簿文件缺少本程序需要的表或栏目：它来自其他版本的松果簿，或者已损坏。"},
    // A server's words: two cashiers' writes that wait for each other, and a
    // connection that broke.
    {{"deadlock detected", "could not serialize access", "lock timeout"},
     "另一位出纳同时在改动同一个帐户，这次没有保存。请再试一次。"},
    {{"server closed the connection", "no connection to the server", "terminating connection", "connection to server"},
     "与帐簿服务器的连接断开了，这次没有完成。服务器再应答时，下一个操作或 F5 会重新连接。"},
    // A role that may sign in but was given no rights on the books.
    {{"permission denied", "must be owner"},
     "这个用户没有帐簿的权限。请管理员用 db/server/grant_cashier.sql 给它权限。"},
    // Another cashier's row stored first under the same key.
    {{"duplicate key value"},
     "另一位出纳刚刚存入了同样的资料，这次没有保存。请按 F5 刷新后再看。"},
    {{"disk i/o error"},
     "读写帐簿文件时磁盘出错。请检查磁盘或网络连接后再试。"},
};

}  // namespace

QString ExplainDatabaseError(const QString& dbText)
{
    for (const auto& cause : kCauses) {
        for (const char* needle : cause.needles) {
            if (needle && dbText.contains(QLatin1StringView(needle), Qt::CaseInsensitive))
                return QString::fromUtf8(cause.explanation) + QStringLiteral("\n\n") + dbText;
        }
    }
    return dbText;
}

QString ReadOnlyBooksNotice()
{
    return QStringLiteral("帐簿文件或其所在文件夹是只读的：只能查看，不能保存修改。");
}
