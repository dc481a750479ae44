#pragma once
// The voucher category list "凭证分类": 编号, 分类名称 and 备注 of the
// categories every unit's journal names by number.

#include "MasterList.h"

class CategoryList : public MasterList {
    Q_OBJECT
public:
    explicit CategoryList(QWidget* parent = nullptr);

protected:
    void Print() override;
};
