#pragma once
// The settlement method list "结算方式": 编号, 结算名称 and 备注 of the
// methods every unit's journal names by number.

#include "MasterList.h"

class MethodList : public MasterList {
    Q_OBJECT
public:
    explicit MethodList(QWidget* parent = nullptr);

protected:
    void Print() override;
};
