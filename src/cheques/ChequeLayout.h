#pragma once
// Where a cheque's texts land on the bank's pre-printed form: the two
// built-in layouts (转账支票, 现金支票, the common size, kept as data in
// forms/cheques/), the cashier's own copies of them with fields moved, and
// each layout's printer offset, the last two kept in the book (支票版式).
// Every position is in millimetres from the form's top left edge.

#include <QJsonArray>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>

struct ChequeField {
    QString name;  // 出票年, 收款人, 人民币大写, 小写金额, 存根收款人 …
    QRectF box;    // the box the text stays inside
    double pt = 10;     // the size it prints at when it fits
    double minPt = 6;   // the smallest it shrinks to
    Qt::Alignment align = Qt::AlignLeft;
    int cells = 0;  // the small-writing boxes: their number across box, one character each
    int lines = 1;  // the lines a long text may take (the stub's narrow fields take two)
};

struct ChequeLayout {
    QString name;  // 转账支票, 现金支票, or the cashier's own
    QString form;  // the built-in layout it is, or was copied from
    QSizeF size;   // the form, stub included
    QJsonArray picture;  // the blank form's lines, frames and printed words
    QVector<ChequeField> fields;
    QPointF offset;  // where the printer puts the form's top left edge

    bool builtIn() const { return name == form; }
    const ChequeField* field(const QString& fieldName) const;
};

// The built-in layouts, in the order offered: 转账支票, 现金支票.
QStringList ChequeForms();
// A built-in layout as delivered (no offset).
ChequeLayout BuiltInChequeLayout(const QString& form);

// The layouts offered: the built-in ones, then the book's copies by name,
// each with the offset the book keeps for it.
QVector<ChequeLayout> LoadChequeLayouts();
// Keeps the layout's offset and, for a copy, its fields in the book.
void SaveChequeLayout(const ChequeLayout& layout);
// Why a copy cannot take that name (empty, too long, taken); empty when it can.
QString RefuseLayoutName(const QString& name, const QVector<ChequeLayout>& existing);

// The fields of a copy as the book keeps them, and back; false when the
// text holds no field list.
QString ChequeFieldsText(const QVector<ChequeField>& fields);
bool ReadChequeFields(const QString& text, QVector<ChequeField>* fields);

// One step of a field's move, by arrow or by dragging.
constexpr double kLayoutStep = 0.5;
// Moves a field by (dx, dy), rounded to whole steps and kept on the form.
// False for a field the layout does not have.
bool MoveChequeField(ChequeLayout& layout, const QString& fieldName, double dx, double dy);
