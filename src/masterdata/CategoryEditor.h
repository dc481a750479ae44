#pragma once
// The voucher category editor: 编号 (a whole number), 分类名称 and 备注.

#include "MasterList.h"

class CategoryEditor : public MasterEditor {
    Q_OBJECT
public:
    explicit CategoryEditor(QWidget* parent = nullptr);
};

// The list's texts, columns and fields, with this editor.
const MasterMember& CategoryMember();
