#include "ChequeLayout.h"

#include "core/Announcements.h"
#include "core/Queries.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <cmath>

// The layouts are built into the cheque library, which is linked statically.
static void initResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(cheques);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

QRectF rectOf(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    return QRectF(a.at(0).toDouble(), a.at(1).toDouble(), a.at(2).toDouble(), a.at(3).toDouble());
}

QJsonArray arrayOf(const QRectF& r) { return QJsonArray{r.x(), r.y(), r.width(), r.height()}; }

Qt::Alignment alignmentOf(const QString& text)
{
    if (text == QLatin1String("center"))
        return Qt::AlignHCenter;
    if (text == QLatin1String("right"))
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

QString alignmentText(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

QVector<ChequeField> fieldsOf(const QJsonArray& array)
{
    QVector<ChequeField> fields;
    for (const QJsonValue& v : array) {
        const QJsonObject o = v.toObject();
        ChequeField f;
        f.name = o.value(QLatin1String("name")).toString();
        f.box = rectOf(o.value(QLatin1String("box")));
        f.pt = o.value(QLatin1String("pt")).toDouble(10);
        f.minPt = o.value(QLatin1String("minPt")).toDouble(f.pt);
        f.align = alignmentOf(o.value(QLatin1String("align")).toString());
        f.cells = o.value(QLatin1String("cells")).toInt();
        f.lines = qMax(1, o.value(QLatin1String("lines")).toInt(1));
        if (!f.name.isEmpty() && f.box.isValid())
            fields << f;
    }
    return fields;
}

double roundToStep(double mm) { return std::round(mm / kLayoutStep) * kLayoutStep; }

}  // namespace

const ChequeField* ChequeLayout::field(const QString& fieldName) const
{
    for (const ChequeField& f : fields)
        if (f.name == fieldName)
            return &f;
    return nullptr;
}

QStringList ChequeForms() { return {QStringLiteral("转账支票"), QStringLiteral("现金支票")}; }

ChequeLayout BuiltInChequeLayout(const QString& form)
{
    initResources();
    ChequeLayout layout;
    QFile file(QStringLiteral(":/cheques/%1.json").arg(form));
    if (!ChequeForms().contains(form) || !file.open(QIODevice::ReadOnly))
        return layout;
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    layout.name = layout.form = form;
    const QJsonArray size = o.value(QLatin1String("size")).toArray();
    layout.size = QSizeF(size.at(0).toDouble(), size.at(1).toDouble());
    layout.picture = o.value(QLatin1String("picture")).toArray();
    layout.fields = fieldsOf(o.value(QLatin1String("fields")).toArray());
    return layout;
}

QVector<ChequeLayout> LoadChequeLayouts()
{
    QVector<ChequeLayout> layouts;
    for (const QString& form : ChequeForms())
        layouts << BuiltInChequeLayout(form);
    QSqlQuery q = RunQuery(QStringLiteral("select 名称, 底版, 字段, 偏移X, 偏移Y from 支票版式 order by 名称"), {});
    while (q.next()) {
        const QString name = q.value(0).toString(), form = q.value(1).toString();
        const QPointF offset(q.value(3).toDouble(), q.value(4).toDouble());
        if (name == form) {
            for (ChequeLayout& l : layouts)
                if (l.name == name)
                    l.offset = offset;
            continue;
        }
        ChequeLayout copy = BuiltInChequeLayout(form);
        if (copy.name.isEmpty())
            continue;
        copy.name = name;
        copy.offset = offset;
        // A copy whose fields cannot be read keeps those of its form.
        ReadChequeFields(q.value(2).toString(), &copy.fields);
        layouts << copy;
    }
    return layouts;
}

void SaveChequeLayout(const ChequeLayout& layout)
{
    BooksWrite write({{QStringLiteral("支票版式")}, QString(), {}, {}, {}});
    RunQuery(QStringLiteral("insert into 支票版式 (名称, 底版, 字段, 偏移X, 偏移Y) values (?, ?, ?, ?, ?) "
                            "on conflict (名称) do update set 字段 = excluded.字段, 偏移X = excluded.偏移X, "
                            "偏移Y = excluded.偏移Y"),
             {layout.name, layout.form, layout.builtIn() ? QVariant() : QVariant(ChequeFieldsText(layout.fields)),
              layout.offset.x(), layout.offset.y()});
    write.commit();
}

QString RefuseLayoutName(const QString& name, const QVector<ChequeLayout>& existing)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return QStringLiteral("请输入版式的名称。");
    if (n.size() > 40)
        return QStringLiteral("版式的名称最多40个字。");
    for (const ChequeLayout& l : existing)
        if (l.name == n)
            return QStringLiteral("已经有名为“%1”的版式。").arg(n);
    return {};
}

QString ChequeFieldsText(const QVector<ChequeField>& fields)
{
    QJsonArray array;
    for (const ChequeField& f : fields) {
        QJsonObject o{{QStringLiteral("name"), f.name},
                      {QStringLiteral("box"), arrayOf(f.box)},
                      {QStringLiteral("pt"), f.pt},
                      {QStringLiteral("minPt"), f.minPt},
                      {QStringLiteral("align"), alignmentText(f.align)}};
        if (f.cells > 0)
            o.insert(QStringLiteral("cells"), f.cells);
        if (f.lines > 1)
            o.insert(QStringLiteral("lines"), f.lines);
        array << o;
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

bool ReadChequeFields(const QString& text, QVector<ChequeField>* fields)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray())
        return false;
    const QVector<ChequeField> read = fieldsOf(doc.array());
    if (read.isEmpty())
        return false;
    *fields = read;
    return true;
}

bool MoveChequeField(ChequeLayout& layout, const QString& fieldName, double dx, double dy)
{
    for (ChequeField& f : layout.fields) {
        if (f.name != fieldName)
            continue;
        const double x = qBound(0.0, roundToStep(f.box.x() + dx), layout.size.width() - f.box.width());
        const double y = qBound(0.0, roundToStep(f.box.y() + dy), layout.size.height() - f.box.height());
        f.box.moveTo(x, y);
        return true;
    }
    return false;
}
