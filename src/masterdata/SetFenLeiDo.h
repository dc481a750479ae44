#pragma once
// The voucher category editor: 编号 (a whole number), 分类名称 and 备注.

#include "MasterList.h"

class TForm5 : public MasterEditor {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);
};
