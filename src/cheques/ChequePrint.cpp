#include "ChequePrint.h"

#include "core/Announcements.h"
#include "core/ChineseCapitals.h"
#include "core/Queries.h"
#include "platform/Dataset.h"
#include "platform/Format.h"

#include <QFontMetricsF>
#include <QImage>
#include <QJsonObject>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QSqlQuery>
#include <cmath>

namespace {

const QString kSmallWriting = QStringLiteral("小写金额");
const QString kMoneyPattern = QStringLiteral("#,###,###,###0.00");

// The program's 宋体 at a size in points, for a painter in millimetres.
QFont songAt(double pt, const QPaintDevice* device)
{
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(pt * 25.4 / device->logicalDpiY());
    return font;
}

// Width of a text in mm at a size in points, measured on a fine raster
// so that the preview and the printer agree on what fits.
double widthMm(const QString& text, double pt)
{
    constexpr int kDpi = 1200;
    static const QImage reference = [] {
        QImage image(1, 1, QImage::Format_Mono);
        image.setDotsPerMeterX(int(std::lround(kDpi / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(kDpi / 0.0254)));
        return image;
    }();
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(pt);
    return QFontMetricsF(font, &reference).horizontalAdvance(text) * 25.4 / kDpi;
}

QDate dateOf(const QVariant& v)
{
    return v.isNull() ? QDate() : QDate::fromString(v.toString().left(10), Qt::ISODate);
}

// A text in its box: vertically centred, aligned as the field asks.
void drawIn(QPainter& p, const QRectF& box, const QString& text, double pt, Qt::Alignment align)
{
    p.setFont(songAt(pt, p.device()));
    p.drawText(box, int(align | Qt::AlignVCenter) | Qt::TextDontClip, text);
}

void drawField(QPainter& p, const ChequeField& f, const QStringList& text)
{
    if (text.isEmpty())
        return;
    if (f.cells > 0) {
        // One character a box; the entry before the boxes stands left of them.
        const double w = f.box.width() / f.cells;
        for (int i = 0; i < text.size() && i <= f.cells; ++i)
            if (!text[i].isEmpty())
                drawIn(p, QRectF(f.box.left() + (i - 1) * w, f.box.top(), w, f.box.height()), text[i], f.pt,
                       Qt::AlignHCenter);
        return;
    }
    const QString t = text.join(QString());
    const double fitting = FittingPointSize(f, t);
    const double pt = fitting > 0 ? fitting : f.minPt;
    const QStringList lines = fitting > 0 ? LinesInField(f, t, pt) : QStringList{t};
    // The lines one under the other, the block in the middle of the box.
    const double lineHeight = pt * 25.4 / 72 * 1.15;
    const double top = f.box.center().y() - lineHeight * lines.size() / 2;
    for (int i = 0; i < lines.size(); ++i)
        drawIn(p, QRectF(f.box.left(), top + i * lineHeight, f.box.width(), lineHeight), lines[i], pt, f.align);
}

}  // namespace

std::optional<ChequeToPrint> ReadChequeToPrint(qint64 rowId)
{
    QSqlQuery q = PreparedQuery(QStringLiteral("select 编号, 摘要, 金额, 票据单位, 单位名称, 处理日期, 收票日期, 打印日期, "
                                               "打印人 from 支票管理 where rowid = ?"));
    q.addBindValue(rowId);
    RunQuery(q);
    if (!q.next())
        return std::nullopt;
    ChequeToPrint c;
    c.rowId = rowId;
    c.number = q.value(0).toInt();
    c.summary = q.value(1).toString();
    c.cents = ToCents(CellOf(q, 2));
    c.payee = q.value(3).toString();
    c.unit = q.value(4).toString();
    c.date = dateOf(CellOf(q, 5));
    if (!c.date.isValid())
        c.date = dateOf(CellOf(q, 6));
    c.printedOn = dateOf(CellOf(q, 7));
    c.printedBy = q.value(8).toString();
    return c;
}

ChequeEntries ProposedEntries(const ChequeToPrint& cheque, const QDate& today)
{
    ChequeEntries e;
    e.date = cheque.date.isValid() ? cheque.date : today;
    e.payee = cheque.payee;
    e.cents = cheque.cents;
    e.purpose = cheque.summary;
    QSqlQuery q = RunQuery(QStringLiteral("select 基本帐户行, 帐号 from 单位设置 where 单位名称 = ?"), {cheque.unit});
    if (q.next()) {
        e.bank = q.value(0).toString();
        e.account = q.value(1).toString();
    }
    return e;
}

QMap<QString, QStringList> ChequeFieldTexts(const ChequeEntries& e)
{
    QMap<QString, QStringList> t;
    if (e.date.isValid()) {
        const DateCapitals d = DateInCapitals(e.date);
        t[QStringLiteral("出票年")] = {d.year};
        t[QStringLiteral("出票月")] = {d.month};
        t[QStringLiteral("出票日")] = {d.day};
        t[QStringLiteral("存根年")] = {QString::number(e.date.year())};
        t[QStringLiteral("存根月")] = {QString::number(e.date.month())};
        t[QStringLiteral("存根日")] = {QString::number(e.date.day())};
    }
    t[QStringLiteral("收款人")] = t[QStringLiteral("存根收款人")] = QStringList{e.payee};
    t[QStringLiteral("用途")] = t[QStringLiteral("存根用途")] = QStringList{e.purpose};
    t[QStringLiteral("付款行名称")] = {e.bank};
    t[QStringLiteral("出票人帐号")] = {e.account};
    t[QStringLiteral("密码")] = {e.password};
    const QString capitals = AmountInCapitals(e.cents, nullptr, kLargestChequeCents);
    if (!capitals.isEmpty()) {
        t[QStringLiteral("人民币大写")] = {capitals};
        t[kSmallWriting] = SmallWritingBoxes(e.cents, 11);
        t[QStringLiteral("存根金额")] = {QStringLiteral("¥") + FormatCents(kMoneyPattern, e.cents)};
    }
    return t;
}

QStringList LinesInField(const ChequeField& field, const QString& text, double pt)
{
    const double width = field.box.width() + 1e-6;
    if (field.lines <= 1 || widthMm(text, pt) <= width)
        return widthMm(text, pt) <= width ? QStringList{text} : QStringList();
    // Broken between characters, as Chinese text is; a line never starts with a space.
    QStringList lines{QString()};
    for (const QChar c : text) {
        if (widthMm(lines.last() + c, pt) > width) {
            if (lines.size() == field.lines || lines.last().isEmpty())
                return {};
            lines << QString();
            if (c.isSpace())
                continue;
        }
        lines.last() += c;
    }
    // The lines must stand in the box, one under the other.
    if (lines.size() * pt * 25.4 / 72 * 1.15 > field.box.height() + 1e-6)
        return {};
    return lines;
}

double FittingPointSize(const ChequeField& field, const QString& text)
{
    for (double pt = field.pt; pt >= field.minPt - 1e-9; pt -= 0.5)
        if (!LinesInField(field, text, pt).isEmpty())
            return pt;
    return 0;
}

QString ChequePrintRefusal(const ChequeLayout& layout, const ChequeEntries& entries)
{
    QString why;
    if (AmountInCapitals(entries.cents, &why, kLargestChequeCents).isEmpty())
        return why;
    if (!entries.date.isValid())
        return QStringLiteral("请输入出票日期。");
    const QMap<QString, QStringList> texts = ChequeFieldTexts(entries);
    for (const ChequeField& f : layout.fields) {
        if (f.cells > 0)
            continue;
        const QString t = texts.value(f.name).join(QString());
        if (!t.isEmpty() && FittingPointSize(f, t) <= 0)
            return QStringLiteral("“%1”太长，用最小的字也放不进%2一栏，请改短后再打印。").arg(t, f.name);
    }
    return {};
}

void PaintBlankForm(QPainter& p, const ChequeLayout& layout)
{
    p.save();
    const QColor ink(0x1f, 0x5f, 0x8f);  // the forms' printed blue-green
    for (const QJsonValue& v : layout.picture) {
        const QJsonObject o = v.toObject();
        QPen pen(ink, 0.2);
        if (o.value(QLatin1String("dashed")).toBool())
            pen.setDashPattern({6, 6});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        if (o.contains(QLatin1String("line"))) {
            const QJsonArray a = o.value(QLatin1String("line")).toArray();
            p.drawLine(QLineF(a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble()));
        } else if (o.contains(QLatin1String("rect"))) {
            const QJsonArray a = o.value(QLatin1String("rect")).toArray();
            p.drawRect(QRectF(a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble()));
        } else if (o.contains(QLatin1String("text"))) {
            const QJsonArray a = o.value(QLatin1String("box")).toArray();
            const QRectF box(a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble());
            const QString text = o.value(QLatin1String("text")).toString();
            const double pt = o.value(QLatin1String("pt")).toDouble(8);
            const QString align = o.value(QLatin1String("align")).toString();
            const Qt::Alignment h = align == QLatin1String("center") ? Qt::AlignHCenter
                                    : align == QLatin1String("right") ? Qt::AlignRight
                                                                      : Qt::AlignLeft;
            if (o.value(QLatin1String("vertical")).toBool()) {
                // One character under the other, spread over the box's height.
                const double step = box.height() / qMax<qsizetype>(1, text.size());
                for (int i = 0; i < text.size(); ++i)
                    drawIn(p, QRectF(box.left(), box.top() + i * step, box.width(), step), text.mid(i, 1), pt,
                           Qt::AlignHCenter);
            } else {
                drawIn(p, box, text, pt, h);
            }
        }
    }
    p.restore();
}

void PaintCheque(QPainter& p, const ChequeLayout& layout, const QMap<QString, QStringList>& texts,
                 ChequeDrawing drawing)
{
    p.save();
    p.translate(layout.offset);
    if (drawing == ChequeDrawing::WithBlankForm)
        PaintBlankForm(p, layout);
    p.setPen(Qt::black);
    for (const ChequeField& f : layout.fields)
        drawField(p, f, texts.value(f.name));
    p.restore();
}

void PaintCalibration(QPainter& p, const ChequeLayout& layout)
{
    p.save();
    p.translate(layout.offset);
    const double w = layout.size.width(), h = layout.size.height();
    for (int mm = 0; mm <= int(w); mm += 5) {
        p.setPen(QPen(mm % 10 == 0 ? Qt::black : Qt::gray, mm % 10 == 0 ? 0.15 : 0.08));
        p.drawLine(QLineF(mm, 0, mm, h));
        if (mm % 10 == 0 && mm > 0 && mm < w)
            drawIn(p, QRectF(mm - 5, 1, 10, 3), QString::number(mm), 6, Qt::AlignHCenter);
    }
    for (int mm = 0; mm <= int(h); mm += 5) {
        p.setPen(QPen(mm % 10 == 0 ? Qt::black : Qt::gray, mm % 10 == 0 ? 0.15 : 0.08));
        p.drawLine(QLineF(0, mm, w, mm));
        if (mm % 10 == 0 && mm > 0 && mm < h)
            drawIn(p, QRectF(0.5, mm - 1.5, 8, 3), QString::number(mm), 6, Qt::AlignLeft);
    }
    p.setPen(QPen(Qt::black, 0.4));
    p.drawRect(QRectF(0, 0, w, h));
    p.setPen(QPen(Qt::red, 0.2));
    for (const ChequeField& f : layout.fields) {
        p.drawRect(f.box);
        drawIn(p, f.box.adjusted(0.5, 0, 0, 0), f.name, 6, Qt::AlignLeft);
    }
    p.restore();
}

void SetUpChequePage(QPagedPaintDevice* device, const ChequeLayout& layout)
{
    device->setPageLayout(QPageLayout(QPageSize(layout.size, QPageSize::Millimeter, layout.name,
                                                QPageSize::ExactMatch),
                                      QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

namespace {
bool paintOn(QPagedPaintDevice* device, const std::function<void(QPainter&)>& paint)
{
    QPainter p;
    if (!p.begin(device))
        return false;
    // Millimetres from the paper's top left edge.
    const double perMm = device->logicalDpiX() / 25.4;
    p.scale(perMm, device->logicalDpiY() / 25.4);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return p.end();
}
}  // namespace

bool PrintCheque(QPagedPaintDevice* device, const ChequeLayout& layout, const QMap<QString, QStringList>& texts,
                 ChequeDrawing drawing)
{
    return paintOn(device, [&](QPainter& p) { PaintCheque(p, layout, texts, drawing); });
}

bool PrintCalibration(QPagedPaintDevice* device, const ChequeLayout& layout)
{
    return paintOn(device, [&](QPainter& p) { PaintCalibration(p, layout); });
}

void MarkChequePrinted(qint64 rowId, const QDate& on, const QString& by)
{
    BooksWrite write({{QStringLiteral("支票管理")}, QString(), {}, {}, {rowId}});
    RunQuery(QStringLiteral("update 支票管理 set 打印日期 = ?, 打印人 = ? where rowid = ?"),
             {on.toString(Qt::ISODate), by, rowId});
    write.commit();
}
