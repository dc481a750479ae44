#include "TestSupport.h"

#include "CreateDatabase.h"
#include "platform/Desktop.h"
#include "platform/MsgBox.h"
#include "core/Data_base.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

MessageRecorder::MessageRecorder()
{
    SetMessageBoxHandler([this](const QString& text, const QString& title, int flags) {
        messages << ShownMessage{text, title, flags};
        if ((flags & MB_YESNO) == MB_YESNO)
            return answers.isEmpty() ? int(IDYES) : answers.takeFirst();
        return int(IDOK);
    });
    SetBeepHandler([this] { ++beeps; });
}

MessageRecorder::~MessageRecorder()
{
    SetMessageBoxHandler({});
    SetBeepHandler({});
}

QStringList MessageRecorder::texts() const
{
    QStringList t;
    for (const auto& m : messages)
        t << m.text;
    return t;
}

TestBooks::TestBooks()
{
    QString error;
    if (!CreateDatabase(dbPath(), QStringLiteral(SGB_SCHEMA), &error))
        qFatal("cannot create test books: %s", qPrintable(error));
    SetProgramFolder(folder());
}

TestBooks::~TestBooks()
{
    delete DataModule1;
    SetProgramFolder(QString());
}

TDataModule1* TestBooks::openDataModule()
{
    delete DataModule1;
    TDataModule1* dm = TDataModule1::Create();
    if (!dm)
        qFatal("the data module did not open the test books");
    return dm;
}

void TestBooks::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(QSqlDatabase::database(DataModule1 ? DataModule1->ADOC : QStringLiteral("ADOC")));
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

QVariant TestBooks::scalar(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(QSqlDatabase::database(DataModule1 ? DataModule1->ADOC : QStringLiteral("ADOC")));
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.value(0);
}
