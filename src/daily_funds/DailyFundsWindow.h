#pragma once
// The daily funds report in a window: the current unit's accounts in a grid,
// as the report prints them. It shows the span it was opened on until the
// operation date changes, then the new operation date; a sign-in, another
// unit, month closing or a journal row written elsewhere shows the figures
// again, and 刷新 does so at any time. 打印 previews what it shows.

#include <QDate>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;
class DailyFundsReport;

class DailyFundsWindow : public QWidget {
    Q_OBJECT
public:
    explicit DailyFundsWindow(const QDate& from, const QDate& to, QWidget* parent = nullptr);

    QLabel* spanLabel;           // the unit and the span shown
    QTableWidget* linesGrid;     // the report's lines
    QPushButton* refreshButton;  // 刷新
    QPushButton* printButton;    // 打印
    DailyFundsReport* printout;

    QDate from() const { return m_from; }
    QDate to() const { return m_to; }
    // Shows the span's figures of the current unit.
    void showSpan(const QDate& from, const QDate& to);
    // The same span again, as the books hold it now.
    void Reload();
    // The preview of what the window shows.
    void print();
    // Wide enough for every column: the main window's frame opens it so.
    QSize sizeHint() const override { return {800, 420}; }

private:
    QDate m_from;
    QDate m_to;
};
