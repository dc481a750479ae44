#pragma once
// The operator list "密码管理": the operators by name, with 新增, 更改 and
// 删除; names, passwords and rights change only through the operator editor.

#include "core/ListWindow.h"

class OperatorEditor;

class OperatorList : public ListWindow {
    Q_OBJECT
public:
    explicit OperatorList(QWidget* parent = nullptr);

    DbGrid* operatorGrid;  // 操作员 only; the password and the flags stay hidden
    QLabel* CountBox;      // "总条数：" box
    QPushButton* Buttons[3];

    OperatorEditor* editor() const { return m_editor; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void addRow() override;
    void changeRow() override;
    void deleteRow() override;

private:
    OperatorEditor* m_editor;
};

// The open operator list, or nullptr.
OperatorList* FindOperatorList();

// After a refused write: drops what SetPassword holds but the books do not
// and shows their rows again (laid out in the list when it is open), on the row `at`.
void ReloadOperators(const Dataset::Bookmark& at);
