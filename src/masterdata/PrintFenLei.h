#pragma once
// The listing of voucher categories "凭证分类".

#include "platform/Report.h"

#include <QObject>

class TForm6 : public QObject {
    Q_OBJECT
public:
    explicit TForm6(QObject* parent = nullptr);
    Report QuickRep1;
};

extern TForm6* Form6;
