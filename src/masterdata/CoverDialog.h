#pragma once
// The cover print dialog "封面打印": the book's name, the persons
// responsible and the start date for the cover of the unit selected in the
// unit list.

#include "platform/Dialogs.h"

class QDateEdit;

class CoverDialog : public FormDialog {
    Q_OBJECT
public:
    explicit CoverDialog(QWidget* parent = nullptr);

    EditX* Edits[7];            // Edit1 帐本名称; Edit2 … Edit7 position and name of 单位主管, 财务主管, 主办会计
    QDateEdit* startDateEdit;   // 启用日期, kept between openings
    QPushButton* okButton;      // 确定
    QPushButton* cancelButton;  // 取消

    // Shows the dialog with empty text fields for the unit selected in the
    // unit list now; the date stays as last chosen.
    int Show();
    // "确定": the cover in the preview; then the unit list is back on its
    // first row. Every 确定 of one opening prints the same unit.
    void confirm();

private:
    QString m_unit;  // taken when the dialog opens
};
