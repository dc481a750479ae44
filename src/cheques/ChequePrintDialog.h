#pragma once
// 打印支票: a cheque of the register printed on the bank's form. The form
// (layout) is chosen, the fields filled from the cheque and the unit and
// editable, the preview drawn over a picture of the blank form; 打印 goes
// through the print dialog (a printer, or a PDF file), 输出PDF straight to a
// file, and either notes the print run on the cheque. A cashier's own layout
// (a copy) has its fields moved by the arrows or by dragging, 0.5 mm a step;
// every layout keeps a printer offset, found with the calibration page.

#include "ChequeLayout.h"
#include "ChequePrint.h"
#include "platform/Dialogs.h"

class EditX;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QPrinter;

class ChequePreview;

class ChequePrintDialog : public FormDialog {
    Q_OBJECT
public:
    explicit ChequePrintDialog(QWidget* parent = nullptr);

    // Opens the dialog on the cheque of row rowId; refused when it is gone.
    void openFor(qint64 rowId);

    QComboBox* layoutBox;
    QPushButton* copyButton;         // 复制版式
    QDoubleSpinBox* offsetXBox;      // 偏移X (mm)
    QDoubleSpinBox* offsetYBox;      // 偏移Y
    QPushButton* calibrationButton;  // 校准页
    QCheckBox* blankFormCheck;       // 打印底图: the blank form printed too (on plain paper)
    ChequePreview* preview;
    QComboBox* fieldBox;             // the field the arrows move
    QPushButton* leftButton;
    QPushButton* rightButton;
    QPushButton* upButton;
    QPushButton* downButton;
    QDateEdit* dateEdit;  // 出票日期
    EditX* payeeEdit;     // 收款人
    EditX* amountEdit;    // 金额
    EditX* purposeEdit;   // 用途
    EditX* bankEdit;      // 付款行名称
    EditX* accountEdit;   // 出票人帐号
    EditX* passwordEdit;  // 密码
    QLabel* capitalsBox;  // 人民币大写, as it prints
    QPushButton* printButton;  // 打印
    QPushButton* pdfButton;    // 输出PDF
    QPushButton* closeButton;  // 关闭

    const ChequeLayout& layout() const { return m_layouts[m_current]; }
    ChequeEntries entries() const;
    QMap<QString, QStringList> texts() const { return ChequeFieldTexts(entries()); }

    // The commands, as their buttons run them.
    void print();
    void printToPdf();
    void printCalibration();
    void copyLayout();
    // Moves the chosen field of a copy by whole steps; a built-in layout is refused.
    void moveField(double dx, double dy);
    void moveFieldTo(const QString& field, double dx, double dy);

private:
    void layoutChosen(int index);
    void offsetChanged();
    void entriesChanged();
    // The cheque's print run: refused before printing, asked again for a printed cheque.
    bool readyToPrint();
    bool printOn(QPrinter& printer);

    qint64 m_rowId = -1;
    QVector<ChequeLayout> m_layouts;
    int m_current = 0;
    bool m_filling = false;
};
