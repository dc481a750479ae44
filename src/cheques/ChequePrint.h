#pragma once
// A cheque printed on the bank's form: the cheque read by its row, what the
// form gets from it and the unit, the texts of every field (amount and date
// in capitals), the refusals before printing, the drawing in millimetres —
// the blank form, the texts, the calibration grid — and the note of the
// print run on the cheque.

#include "ChequeLayout.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <optional>

class QPainter;
class QPagedPaintDevice;

// The largest amount the small-writing boxes hold (亿 … 分): 999,999,999.99.
constexpr qint64 kLargestChequeCents = 99'999'999'999LL;

// A cheque of the register as printing needs it.
struct ChequeToPrint {
    qint64 rowId = -1;
    int number = 0;        // 编号
    QString summary;       // 摘要
    qint64 cents = 0;      // 金额
    QString payee;         // 票据单位
    QString unit;          // 单位名称
    QDate date;            // 处理日期, else 收票日期; null when it has neither
    QDate printedOn;       // null while never printed
    QString printedBy;
    bool printed() const { return printedOn.isValid(); }
};
// The cheque of row rowId; none when the row is gone.
std::optional<ChequeToPrint> ReadChequeToPrint(qint64 rowId);

// What the form gets, each editable before printing.
struct ChequeEntries {
    QDate date;        // 出票日期
    QString payee;     // 收款人
    qint64 cents = 0;  // 金额
    QString purpose;   // 用途
    QString bank;      // 付款行名称
    QString account;   // 出票人帐号
    QString password;  // 密码
};
// The entries proposed for a cheque: its date or today, 票据单位, its
// amount, 摘要, the unit's 基本帐户行 and 帐号, no 密码.
ChequeEntries ProposedEntries(const ChequeToPrint& cheque, const QDate& today);

// The text of every field of the layouts, by field name: 出票年/月/日 in
// capitals, 人民币大写, the small-writing boxes (小写金额, one character
// per box, the ¥ outside the boxes at index 0), and the stub's date in
// figures, 收款人, 金额 and 用途.
QMap<QString, QStringList> ChequeFieldTexts(const ChequeEntries& entries);

// Why the cheque cannot be printed on the layout: an amount the capitals
// or the boxes refuse, or a text too long for its box at the field's
// smallest size. Empty when it can.
QString ChequePrintRefusal(const ChequeLayout& layout, const ChequeEntries& entries);

// The size (pt) a text prints at in the field: the field's own, or smaller
// (by half points, not below its smallest) until it fits the box (its
// width, on as many lines as the field takes); 0 when it does not fit even then.
double FittingPointSize(const ChequeField& field, const QString& text);
// The text broken into the lines it prints on at that size, each as wide as
// the box at most; empty when it takes more lines than the field has.
QStringList LinesInField(const ChequeField& field, const QString& text, double pt);

// Drawing on a painter whose units are millimetres of the paper, the form's
// top left edge at the layout's offset.
enum class ChequeDrawing { TextsOnly, WithBlankForm };
void PaintCheque(QPainter& painter, const ChequeLayout& layout, const QMap<QString, QStringList>& texts,
                 ChequeDrawing drawing);
// The blank form alone, at (0, 0).
void PaintBlankForm(QPainter& painter, const ChequeLayout& layout);
// The calibration page: a millimetre grid over the form's size (a line
// every 5 mm, numbered every 10 mm), the form's edge and every field's
// box, at the layout's offset, to hold against a real form.
void PaintCalibration(QPainter& painter, const ChequeLayout& layout);

// Prints on a printer or PDF writer set up by the caller (page: the form's
// size, full page): the texts, and the blank form when asked. False when
// the device cannot be painted on.
bool PrintCheque(QPagedPaintDevice* device, const ChequeLayout& layout, const QMap<QString, QStringList>& texts,
                 ChequeDrawing drawing);
bool PrintCalibration(QPagedPaintDevice* device, const ChequeLayout& layout);
// Sets up a paged device for a layout: its size as the page, no margins.
void SetUpChequePage(QPagedPaintDevice* device, const ChequeLayout& layout);

// Notes the print run on the cheque: printed on `on` by `by`.
void MarkChequePrinted(qint64 rowId, const QDate& on, const QString& by);
