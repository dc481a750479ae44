#pragma once
// The settlement method editor: 编号 (a whole number), the name (labelled 分类名称, filling 结算名称) and 备注.

#include "MasterList.h"

class MethodEditor : public MasterEditor {
    Q_OBJECT
public:
    explicit MethodEditor(QWidget* parent = nullptr);
};

// The list's texts, columns and fields, with this editor.
const MasterMember& MethodMember();
