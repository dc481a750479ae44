// Amounts and dates in Chinese capitals, without widgets or books: the
// examples of the payment settlement rules, every 零 case, the boundaries
// and the refusals, each amount checked also against a second writer made
// here from the rules' own wording.

#include "core/ChineseCapitals.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The rules' way: every place written with its unit (壹仟零佰零拾玖元伍角零分),
// then a 0 loses its unit, a run of 零 becomes one, a 零 before 万, 亿 or 元
// goes (a 零 before 元 moves after it when 角 follows), 万 right after 亿
// goes, and the tail becomes 整, 角 or 分.
QString byTheRules(qint64 cents)
{
    static const QString digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QStringList units = QStringLiteral("分 角 元 拾 佰 仟 万 拾 佰 仟 亿 拾 佰 仟 万").split(' ');
    const QString figures = QString::number(cents).rightJustified(3, '0');
    QString s;
    for (int i = 0; i < figures.size(); ++i)
        s += digits[figures[i].digitValue()] + units[figures.size() - 1 - i];
    static const QList<std::pair<QRegularExpression, QString>> steps = [] {
        QList<std::pair<QRegularExpression, QString>> l;
        auto step = [&l](const char* pattern, const char* by) {
            l << std::pair{QRegularExpression(QString::fromUtf8(pattern)), QString::fromUtf8(by)};
        };
        step("零[拾佰仟]", "零");
        step("零+", "零");
        step("零亿", "亿");
        step("零万", "万");
        step("亿万", "亿");
        step("零元(?=[壹贰叁肆伍陆柒捌玖]角)", "元零");
        step("零元", "元");
        step("元零角零分$", "元整");
        step("零角", "零");
        step("零分$", "");
        step("零+", "零");
        step("^元零?", "");  // below one 元
        return l;
    }();
    for (const auto& [pattern, by] : steps)
        s.replace(pattern, by);
    return QStringLiteral("人民币") + s;
}

}  // namespace

class TestCapitals : public QObject {
    Q_OBJECT
private slots:
    void amounts_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("capitals");
        auto row = [](const char* name, qint64 cents, const char* capitals) {
            QTest::newRow(name) << cents << QString::fromUtf8(capitals);
        };
        // The rules' own examples, in the first of their forms.
        row("1,409.50", 140950, "人民币壹仟肆佰零玖元伍角");
        row("6,007.14", 600714, "人民币陆仟零柒元壹角肆分");
        row("1,680.32", 168032, "人民币壹仟陆佰捌拾元零叁角贰分");
        row("107,000.53", 10700053, "人民币壹拾万柒仟元零伍角叁分");
        row("16,409.02", 1640902, "人民币壹万陆仟肆佰零玖元零贰分");
        row("325.04", 32504, "人民币叁佰贰拾伍元零肆分");
        // The boundaries.
        row("0.01", 1, "人民币壹分");
        row("10.00", 1000, "人民币壹拾元整");
        row("100,000,000.00", 10000000000, "人民币壹亿元整");
        row("1,000,001.00", 100000100, "人民币壹佰万零壹元整");
        row("cheque's largest 999,999,999.99", 99999999999, "人民币玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分");
        row("largest 9,999,999,999,999.99", 999999999999999,
            "人民币玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分");
        // Every 零 case: inside a group, a run, the 万 and 亿 places, the 元 and 角 places.
        row("0.50 no 元 below one", 50, "人民币伍角");
        row("0.15", 15, "人民币壹角伍分");
        row("0.05", 5, "人民币伍分");
        row("1.00", 100, "人民币壹元整");
        row("1.10 no 整 after 角", 110, "人民币壹元壹角");
        row("10.50 元 place 0 before 角", 1050, "人民币壹拾元零伍角");
        row("1,680.02 one 零 for 元 and 角", 168002, "人民币壹仟陆佰捌拾元零贰分");
        row("1,689.02 角 0", 168902, "人民币壹仟陆佰捌拾玖元零贰分");
        row("1,009.00 run in a group", 100900, "人民币壹仟零玖元整");
        row("100,500.00 万 and 千 0", 10050000, "人民币壹拾万零伍佰元整");
        row("150,000.00", 15000000, "人民币壹拾伍万元整");
        row("1,070,000.00 0 inside above 万", 107000000, "人民币壹佰零柒万元整");
        row("100,000,500.00 万 group all 0", 10000050000, "人民币壹亿零伍佰元整");
        row("100,500,000.00", 10050000000, "人民币壹亿零伍拾万元整");
        row("100,009,900.00 run through 万, 千 not 0", 10000990000, "人民币壹亿玖仟玖佰元整");
        row("100,000,900.00 run through 千", 10000090000, "人民币壹亿零玖佰元整");
        row("110,000,000.00 亿 then 千万", 11000000000, "人民币壹亿壹仟万元整");
        row("1,010,000,000.00 亿 place 0, 千万 not", 101000000000, "人民币壹拾亿壹仟万元整");
        row("1,000,000,000,000.00 万亿", 100000000000000, "人民币壹万亿元整");
        row("1,000,000,010,000.00", 100000001000000, "人民币壹万亿零壹万元整");
        row("1,234,567,890,123.45", 123456789012345, "人民币壹万贰仟叁佰肆拾伍亿陆仟柒佰捌拾玖万零壹佰贰拾叁元肆角伍分");
    }
    void amounts()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, capitals);
        QString refusal = QStringLiteral("left over");
        QCOMPARE(AmountInCapitals(cents, &refusal), capitals);
        QVERIFY(refusal.isEmpty());
        QCOMPARE(byTheRules(cents), capitals);
    }

    // Amounts made of 0, 1 and 9 in every length, and random ones: both writers agree.
    void agreesWithTheRulesWording()
    {
        QRandomGenerator random(20260318);
        int checked = 0;
        for (int length = 1; length <= 15; ++length)
            for (int n = 0; n < 400; ++n) {
                QString figures;
                for (int i = 0; i < length; ++i)
                    figures += QStringLiteral("019")[int(random.bounded(3))];
                const qint64 cents = figures.toLongLong();
                if (cents <= 0)
                    continue;
                QCOMPARE(AmountInCapitals(cents), byTheRules(cents));
                ++checked;
            }
        for (int n = 0; n < 20000; ++n) {
            const qint64 cents = 1 + qint64(random.bounded(quint64(kLargestCapitalsCents)));
            QCOMPARE(AmountInCapitals(cents), byTheRules(cents));
            ++checked;
        }
        QVERIFY(checked > 20000);
    }

    void refusals_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<qint64>("largest");
        QTest::addColumn<QString>("why");
        QTest::newRow("0") << qint64(0) << kLargestCapitalsCents << QStringLiteral("金额为零，不能写成大写。");
        QTest::newRow("-0.01") << qint64(-1) << kLargestCapitalsCents << QStringLiteral("金额是负数，不能写成大写。");
        QTest::newRow("14 digits") << kLargestCapitalsCents + 1 << kLargestCapitalsCents
                                   << QStringLiteral("金额超过9999999999999元，不能写成大写。");
        QTest::newRow("over a cheque's boxes") << qint64(100000000000) << qint64(99999999999)
                                               << QStringLiteral("金额超过999999999元，不能写成大写。");
    }
    void refusals()
    {
        QFETCH(qint64, cents);
        QFETCH(qint64, largest);
        QFETCH(QString, why);
        QString refusal;
        QCOMPARE(AmountInCapitals(cents, &refusal, largest), QString());
        QCOMPARE(refusal, why);
    }

    void smallWriting()
    {
        const QStringList none;
        auto boxes = [](const char* cells) { return QString::fromUtf8(cells).split(','); };
        // 11 boxes 亿 千 百 十 万 千 百 十 元 角 分, and the place before them.
        QCOMPARE(SmallWritingBoxes(140950, 11), boxes(",,,,,¥,1,4,0,9,5,0"));
        QCOMPARE(SmallWritingBoxes(1, 11), boxes(",,,,,,,,¥,0,0,1"));
        QCOMPARE(SmallWritingBoxes(1000, 11), boxes(",,,,,,,¥,1,0,0,0"));
        QCOMPARE(SmallWritingBoxes(9999999999, 11), boxes(",¥,9,9,9,9,9,9,9,9,9,9"));
        QCOMPARE(SmallWritingBoxes(99999999999, 11), boxes("¥,9,9,9,9,9,9,9,9,9,9,9"));
        QCOMPARE(SmallWritingBoxes(100000000000, 11), none);
        QCOMPARE(SmallWritingBoxes(0, 11), none);
        QCOMPARE(SmallWritingBoxes(-5, 11), none);
    }

    void dates_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("capitals");
        auto row = [](int y, int m, int d, const char* text) {
            QTest::newRow(qPrintable(QDate(y, m, d).toString(Qt::ISODate))) << QDate(y, m, d) << QString::fromUtf8(text);
        };
        row(2026, 1, 1, "贰零贰陆 零壹 零壹");
        row(2026, 2, 9, "贰零贰陆 零贰 零玖");
        row(2026, 3, 10, "贰零贰陆 叁 零壹拾");
        row(2026, 9, 11, "贰零贰陆 玖 壹拾壹");
        row(2026, 10, 19, "贰零贰陆 零壹拾 壹拾玖");
        row(2026, 11, 20, "贰零贰陆 壹拾壹 零贰拾");
        row(2026, 12, 21, "贰零贰陆 壹拾贰 贰拾壹");
        row(2030, 1, 30, "贰零叁零 零壹 零叁拾");
        row(2031, 12, 31, "贰零叁壹 壹拾贰 叁拾壹");
        row(2000, 5, 5, "贰零零零 伍 零伍");
    }
    void dates()
    {
        QFETCH(QDate, date);
        QFETCH(QString, capitals);
        const DateCapitals d = DateInCapitals(date);
        QCOMPARE(QStringList({d.year, d.month, d.day}).join(' '), capitals);
    }
};

QTEST_GUILESS_MAIN(TestCapitals)
#include "tst_capitals.moc"
