#pragma once
// The listing of settlement methods "结算方式".

#include "platform/Report.h"

#include <QObject>

class TForm9 : public QObject {
    Q_OBJECT
public:
    explicit TForm9(QObject* parent = nullptr);
    Report QuickRep1;
};

extern TForm9* Form9;
