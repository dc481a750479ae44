#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class QFileDialog;
class QPlainTextEdit;
class QPushButton;

// One register value as the box shows it: signed decimal, so a value with
// bit 31 set comes out negative.
QString FormatRegister(std::uint32_t value);

// Top-left corner that centres a window of the given outer size on a screen
// of the given size; halves are truncated.
QPoint CentredPos(const QSize &screen, const QSize &window);

// The lines of a text as the box holds them: a final empty line (text that
// ends in a line break) is not a line of its own.
QStringList MemoLines(const QString &text);

class CpuPeekWindow : public QWidget {
    Q_OBJECT
public:
    explicit CpuPeekWindow(QWidget *parent = nullptr);

    // Shows the save dialog and returns the chosen path, or an empty string
    // when the user cancels. Tests replace it so that no person is needed.
    static std::function<QString(QFileDialog &)> ExecuteSaveDialog;

    QPlainTextEdit *numberBox = nullptr;
    QPushButton *peekButton = nullptr;
    QPushButton *saveButton = nullptr;
    QFileDialog *saveDialog = nullptr;

public slots:
    void peek();
    void save();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool FCentred = false;
};
