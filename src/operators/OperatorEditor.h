#pragma once
// The operator editor: an operator's name, password and, for each module of
// the module table's rights, whether the gate asks the password and whether
// the menu item is enabled. Opened by the operator list for 新增 or 更改.

#include "platform/Dialogs.h"

#include <QVariantMap>
#include <QVector>

class Dataset;
class QCheckBox;
class QGroupBox;

class OperatorEditor : public RowEditor {
    Q_OBJECT
public:
    explicit OperatorEditor(QWidget* parent = nullptr);

    EditX* nameEdit;      // 操作员, place 1
    EditX* passwordEdit;  // 密码, place 2, masked
    EditX* confirmEdit;   // 密码确认, place 3, masked
    // The flags in the order of FlagColumns(): box 2k-1 (object name CheckBox<2k-1>) holds
    // module k's password flag, box 2k its use flag.
    QVector<QCheckBox*> flagBoxes;
    QGroupBox* passwordGroup;         // 设置密码, the first five modules
    QGroupBox* passwordGroup2;        // 设置密码, the others, with 全选
    QGroupBox* useGroup;              // 设置使用, the first five modules
    QGroupBox* useGroup2;             // 设置使用, the others, with 全选
    QPushButton* okButton;            // 确定
    QPushButton* cancelButton;        // 取消
    QPushButton* allPasswordsButton;  // 全选 of the password flags
    QPushButton* allUsesButton;       // 全选 of the use flags

    // Empty fields, every box ticked.
    void Clear();
    // A new operator, the editor staying open for the next one. The first
    // operator of the books is added only after the question of what it
    // changes (FirstOperatorQuestion, flags 36) is answered yes.
    void openNew();
    // The operator of row `rowId`, the current row of the operator list.
    void openChange(qint64 rowId);
    // The box of a flag column of 密码管理 ("日记帐密码", "密码管理使用" …).
    QCheckBox* flagBox(const QString& column) const;

    // "确定": checks and stores the operator.
    void confirm();
    // "全选": ticks all the password flags (allPasswordsButton) or use flags (allUsesButton).
    void tickAllPasswords();
    void tickAllUses();

protected:
    // Typed passwords do not stay in a hidden dialog.
    void closed() override;

private:
    bool refuse(const QString& message);
    void add(const QString& name);
    void change(const QString& name);
    void setRow(Dataset& rows, const QString& name);
    QVariantMap typedRow(const QString& name) const;
    QString m_oldName;  // of the operator being changed, as read when the editor opened
};

// The question before the first operator of the books is added: every window
// closes, from then on a sign-in, and each ticked 设置密码 box asks the
// password before its module.
QString FirstOperatorQuestion();
