#pragma once
// The listing of settlement methods "结算方式".

#include "platform/Report.h"

#include <QObject>

class MethodListing : public QObject {
    Q_OBJECT
public:
    explicit MethodListing(QObject* parent = nullptr);
    Report report;
};
