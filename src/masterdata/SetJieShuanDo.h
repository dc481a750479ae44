#pragma once
// The settlement method editor: 编号 (a whole number), the name (labelled 分类名称, filling 结算名称) and 备注.

#include "MasterList.h"

class TForm8 : public MasterEditor {
    Q_OBJECT
public:
    explicit TForm8(QWidget* parent = nullptr);
};
