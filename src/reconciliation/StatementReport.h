#pragma once
// The printed reconciliation statement: the items of the statement open in
// its window, book side and bank side ruled side by side, and under them the
// two adjusted balances.

#include "platform/Report.h"

#include <QObject>

class StatementReport : public QObject {
    Q_OBJECT
public:
    explicit StatementReport(QObject* parent = nullptr);

    Report report;

    // Binds the report to the statement's items (ZhangCeTiaoJieBiao) and
    // shows it in the preview; returns when the preview is closed.
    int Show();
};

