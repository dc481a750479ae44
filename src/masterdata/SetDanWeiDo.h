#pragma once
// The unit editor: 纳税编号, 单位名称, 地址, 电话, 基本帐户行, 帐号, 备注.
// A name another unit has is refused; a rename carries the unit's books
// along with it.

#include "MasterList.h"

class TForm3 : public MasterEditor {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

protected:
    bool Refused() override;
    void SaveChange(Dataset& rows) override;
};

extern TForm3* Form3;
