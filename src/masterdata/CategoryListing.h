#pragma once
// The listing of voucher categories "凭证分类".

#include "platform/Report.h"

#include <QObject>

class CategoryListing : public QObject {
    Q_OBJECT
public:
    explicit CategoryListing(QObject* parent = nullptr);
    Report report;
};
