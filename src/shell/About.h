#pragma once
// The About box "系统" and the about box of 石头人.

#include <QDialog>

class QLabel;
class QPlainTextEdit;

// "#,###" of the kilobytes divided by 1000, then " MB".
QString MemoryLine(quint64 physicalBytes);

// Where the books in use are: the book file's path, or the server and database.
QString BookPlaceLine();

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QLabel* ProductName;
    QLabel* Version;
    QLabel* Copyright;
    QLabel* Comments;
    QLabel* Memory;
    QLabel* WebAddress;
    QLabel* EMailAddress;
    QPlainTextEdit* BookPlace;

protected:
    void showEvent(QShowEvent* event) override;
};

void ShowStoneManAbout(QWidget* parent);
