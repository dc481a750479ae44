#include "Cheques.h"

#include "core/Announcements.h"
#include "core/DataModule.h"
#include "core/JournalLocks.h"
#include "core/Queries.h"
#include "platform/Dataset.h"
#include "platform/Format.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

const QString kNotCredited = QStringLiteral("未到帐");

namespace {

const ChequeStatus kStatuses[kChequeStatusCount] = {
    {QStringLiteral("未到帐"), QStringLiteral("过渡已到帐"), QStringLiteral("过渡退票"), true},
    {QStringLiteral("已到帐"), QStringLiteral("过渡未到帐"), QStringLiteral("过渡退票"), true},
    {QStringLiteral("退票"), QStringLiteral("过渡未到帐"), QStringLiteral("过渡已到帐"), false},
    {QStringLiteral("自开票"), QStringLiteral("过渡已出票"), QStringLiteral("过渡作废"), true},
    {QStringLiteral("已出票"), QStringLiteral("过渡自开票"), QStringLiteral("过渡作废"), true},
    {QStringLiteral("作废"), QStringLiteral("过渡自开票"), QStringLiteral("过渡已出票"), false},
};

// A move back to the first status of a group (未到帐, 自开票) undoes the
// handling, so its date goes; every other move is handled on the operation date.
const QString kMovePrefix = QStringLiteral("过渡");
const QString kUndated[] = {QStringLiteral("未到帐"), QStringLiteral("自开票")};

// An empty text is stored as empty text, whether or not it was ever typed.
QString text(const QString& t) { return t.isNull() ? QStringLiteral("") : t; }

// The statements of the search, by the place of the column in its list.
// Only these fixed texts reach the database; the value is bound.
const char* const kSearchStatements[] = {
    "select * from 支票管理 where 金额 = :value",
    "select * from 支票管理 where 摘要 = :value",
    "select * from 支票管理 where 票据单位 = :value",
    "select * from 支票管理 where 票据帐号 = :value",
};
constexpr int kSearchColumnCount = int(sizeof kSearchStatements / sizeof kSearchStatements[0]);

}  // namespace

const ChequeStatus& ChequeStatusAt(int tab)
{
    return kStatuses[tab >= 0 && tab < kChequeStatusCount ? tab : 0];
}

QStringList ChequeStatusCaptions()
{
    QStringList captions;
    for (const ChequeStatus& s : kStatuses)
        captions << s.caption;
    return captions;
}

std::optional<ChequeMove> MoveFor(const QString& buttonCaption)
{
    if (!buttonCaption.startsWith(kMovePrefix))
        return std::nullopt;
    const QString target = buttonCaption.mid(kMovePrefix.size());
    if (!ChequeStatusCaptions().contains(target))
        return std::nullopt;
    const bool undated = target == kUndated[0] || target == kUndated[1];
    return ChequeMove{target, !undated};
}

QVariant HandlingDateOnSave(const QString& status, const QDate& operationDate)
{
    if (status == kNotCredited)
        return QVariant();
    return operationDate;
}

std::optional<ChequeRow> ReadChequeRow(qint64 rowId)
{
    const std::optional<QVariantMap> stored = RowOf(QStringLiteral("支票管理"), rowId);
    if (!stored)
        return std::nullopt;
    const QVariantMap& r = *stored;
    ChequeRow cheque;
    cheque.number = r.value(QStringLiteral("编号")).toInt();
    cheque.status = r.value(QStringLiteral("分类")).toString();
    cheque.summary = r.value(QStringLiteral("摘要")).toString();
    cheque.amountCents = ToCents(r.value(QStringLiteral("金额")));
    cheque.payeeAccount = r.value(QStringLiteral("票据帐号")).toString();
    cheque.payeeUnit = r.value(QStringLiteral("票据单位")).toString();
    cheque.payeeBank = r.value(QStringLiteral("票据行")).toString();
    cheque.remark = r.value(QStringLiteral("备注")).toString();
    return cheque;
}

namespace {
// A date as the books keep it ("yyyy-mm-dd"); none stays none.
QVariant dateText(const QVariant& date)
{
    return date.isNull() ? QVariant() : QVariant(date.toDate().toString(Qt::ISODate));
}
}  // namespace

qint64 WriteCheque(qint64 rowId, const ChequeRow& cheque, const QString& unit, const QDate& operationDate)
{
    BooksWrite write({{QStringLiteral("支票管理")}, unit, {}, {}, {}});
    const QVariantList values{text(cheque.summary),      FromCents(cheque.amountCents), text(cheque.payeeAccount),
                              text(cheque.payeeUnit),    text(cheque.payeeBank),        text(cheque.remark),
                              dateText(operationDate),   dateText(HandlingDateOnSave(cheque.status, operationDate))};
    qint64 written = rowId;
    if (rowId < 0) {
        // A new cheque takes the proposed number, or the next free one when
        // another cashier has stored that number meanwhile.
        LockNumbering(QStringLiteral("支票管理/") + unit);
        QSqlQuery q = RunQuery(QStringLiteral("insert into 支票管理 (摘要, 金额, 票据帐号, 票据单位, 票据行, 备注, 收票日期,"
                                              " 处理日期, 编号, 分类, 单位名称) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                                              " returning rowid"),
                               values + QVariantList{std::max(cheque.number, NextChequeNumber(unit)), text(cheque.status),
                                                     text(unit)});
        written = q.next() ? q.value(0).toLongLong() : -1;
    } else {
        QSqlQuery q = RunQuery(QStringLiteral("update 支票管理 set 摘要 = ?, 金额 = ?, 票据帐号 = ?, 票据单位 = ?, 票据行 = ?,"
                                              " 备注 = ?, 收票日期 = ?, 处理日期 = ? where rowid = ?"),
                               values + QVariantList{rowId});
        if (q.numRowsAffected() != 1)
            throw DbError(QStringLiteral("要更改的支票已不存在"));
    }
    write.notice().rows << written;
    write.commit();
    return written;
}

void LoadChequeTab(Dataset& rows, const QString& status)
{
    // Within one day the cheque entered last comes first, as the days do;
    // cheques without a date come last.
    rows.setSql(status == kNotCredited
                    ? QStringLiteral("select * from 支票管理 where 分类 = :status order by 收票日期 desc nulls last, rowid desc")
                    : QStringLiteral("select * from 支票管理 where 分类 = :status order by 处理日期 desc nulls last, rowid desc"));
    rows.setParam(QStringLiteral("status"), status);
    rows.open();
}

int NextChequeNumber(const QString& unit)
{
    return NextNumber(QStringLiteral("select max(编号) from 支票管理 where 单位名称 = :unit"),
                      {{QStringLiteral("unit"), text(unit)}});
}

QString AmountText(const QVariant& stored)
{
    if (stored.isNull() || stored.toString().trimmed().isEmpty())
        return {};
    const qint64 cents = ToCents(stored);
    const qint64 magnitude = cents < 0 ? -cents : cents;
    QString t = QString::number(magnitude / 100);
    if (magnitude % 100 != 0) {
        t += QLatin1Char('.') + QString::number(magnitude % 100).rightJustified(2, QLatin1Char('0'));
        if (t.endsWith(QLatin1Char('0')))
            t.chop(1);
    }
    return cents < 0 ? QLatin1Char('-') + t : t;
}

std::optional<Payer> LookUpPayer(const QString& account)
{
    if (account.isEmpty())
        return std::nullopt;
    Dataset& directory = *DataModule1->ZhiPiao;
    if (!directory.active())
        return std::nullopt;
    const int nameAt = directory.fieldIndex(QStringLiteral("名称"));
    const int bankAt = directory.fieldIndex(QStringLiteral("开户银行"));
    const int keyAt = directory.fieldIndex(QStringLiteral("帐号"));
    for (int row = 0; row < directory.recordCount(); ++row) {
        const QVariant key = directory.valueAt(row, keyAt);
        if (!key.isNull() && key.toString() == account)
            return Payer{directory.valueAt(row, nameAt).toString(), directory.valueAt(row, bankAt).toString()};
    }
    return std::nullopt;
}

bool RememberPayer(const QString& account, const QString& name, const QString& bank)
{
    if (account.isEmpty() || LookUpPayer(account))
        return false;
    Dataset& directory = *DataModule1->ZhiPiao;
    try {
        BooksWrite write({{QStringLiteral("支票")}, QString(), {}, {}, {}});
        directory.append();
        directory.setValue(QStringLiteral("名称"), text(name));
        directory.setValue(QStringLiteral("帐号"), account);
        directory.setValue(QStringLiteral("开户银行"), text(bank));
        directory.post();
        write.notice().rows << directory.bookmark().rowid;
        write.commit();
    } catch (...) {
        directory.cancel();
        directory.reopen();
        throw;
    }
    return true;
}

QStringList SearchColumnCaptions()
{
    return {QStringLiteral("金额"), QStringLiteral("摘要"), QStringLiteral("票据单位"), QStringLiteral("票据帐号")};
}

std::optional<double> SearchAmount(const QString& typed)
{
    static const QRegularExpression plain(QStringLiteral(R"(^-?(\d+(\.\d*)?|\.\d+)$)"));
    const QString t = typed.trimmed();
    if (!plain.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void LoadChequeSearch(Dataset& rows, int columnPlace, const QString& value)
{
    QVariant bound = value;
    if (columnPlace == 0) {
        const std::optional<double> amount = SearchAmount(value);
        if (amount)
            bound = *amount;
        else
            columnPlace = -1;
    }
    if (columnPlace < 0 || columnPlace >= kSearchColumnCount) {
        // The grid keeps its columns and shows that nothing was found.
        rows.setSql(QStringLiteral("select * from 支票管理 where 0 = 1"));
        rows.open();
        return;
    }
    rows.setSql(QString::fromUtf8(kSearchStatements[columnPlace]));
    rows.setParam(QStringLiteral("value"), bound);
    rows.open();
}

void LoadEmptyChequeSearch(Dataset& rows)
{
    rows.setSql(QStringLiteral("select * from 支票管理 where 金额<0"));
    rows.open();
}

const QVector<int> kChequeColumnWidths = {48, 180, 96, 150, 150, 150, 88, 88, 150};
