#pragma once
// The About box "系统" and the about box of 石头人.

#include <QDialog>

class QLabel;

// "#,###" of the kilobytes divided by 1000, then " MB".
QString MemoryLine(quint64 physicalBytes);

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

protected:
    void showEvent(QShowEvent* event) override;
};

void ShowStoneManAbout(QWidget* parent);
