#pragma once
// What the three master lists (units, voucher categories, settlement
// methods) share: the list window with 新增, 更改, 删除 and 打印 over one of
// the data module's master queries, and the editor that adds rows one after
// another or changes the current one. Each member is described by a table
// of its texts, columns and fields; the units add their own rules by
// overriding the hooks.

#include "core/ListWindow.h"
#include "platform/Dialogs.h"

#include <QVector>

class Dataset;
class EditX;
class MasterEditor;
class Report;

struct MasterField {
    const char* caption;  // the editor's label
    const char* column;   // the column it fills
    int kind;             // EditX kind: text, or a whole number
    int maxLength;
};

struct MasterMember {
    const char* form;         // component name of the list, "form4"
    const char* caption;      // the list's caption and the key of its widths in 网格
    Dataset* (*rows)();       // the data module's query
    QVector<int> widths;      // designed widths of the columns
    const char* emptyChange;  // message of 更改 on an empty list
    QVector<MasterField> fields;
    QSize editorClient;  // the editor's client area
    int fieldX;          // left edge of the editor's fields
    int fieldWidth;
    MasterEditor* (*makeEditor)(QWidget* parent);  // the member's editor, made by its list
};

class MasterEditor : public RowEditor {
    Q_OBJECT
public:
    MasterEditor(QWidget* parent, const QString& name, const MasterMember& member);

    QVector<EditX*> Edits;      // Edit1 … in column order
    QPushButton* okButton;      // 确定
    QPushButton* cancelButton;  // 取消

    void Clear();
    // Empty fields, for rows added one after another.
    void openNew();
    // The fields of row `rowId`, read from the books as stored now.
    void openChange(qint64 rowId);
    // "确定".
    void confirm();

    const MasterMember& member() const { return m_member; }

protected:
    // Beeps, shows a refusal (flags 48, the editor's caption) and focuses field 1.
    void refuse(const QString& message);
    // A refusal before anything is written; true when refused.
    virtual bool Refused() { return false; }
    // Writes the fields into the current row, which is being added.
    void setRow(Dataset& rows);
    // The row as the fields give it, column by column.
    QVariantMap typedRow() const;
    // Adds a row from the fields.
    virtual void SaveNew(Dataset& rows);
    // Saves the change of row rowId() (loaded(): what it held) as the fields give it.
    virtual void SaveChange();
    // The row being changed, as it was read when the editor opened.
    const QVariantMap& loaded() const { return m_loaded; }

    const MasterMember& m_member;
    // In add mode: close once a row is added, instead of waiting for the next one.
    bool m_closeAfterAdd = false;

private:
    QVariantMap m_loaded;
};

class MasterList : public ListWindow {
    Q_OBJECT
public:
    MasterList(const MasterMember& member, QWidget* parent);

    DbGrid* rowsGrid;
    QLabel* CountBox;
    QPushButton* Buttons[4];  // 新增, 更改, 删除, 打印

    // 打印; 新增, 更改 and 删除 are the list window's.
    void command(ListCommand command) override;
    MasterEditor* editor() const { return m_editor; }

protected:
    // Refusals of a deletion before the question; true when refused.
    virtual bool DeletionRefused() { return false; }
    // 打印 on a list that is not empty.
    virtual void Print() = 0;
    void resizeEvent(QResizeEvent* event) override;

    void addRow() override;
    void changeRow() override;
    void deleteRow() override;

    const MasterMember& m_member;

private:
    MasterEditor* m_editor;
};

// The listing of voucher categories or settlement methods: a title on every
// page, 编号, the name and 备注 ruled in rows that grow with wrapped text,
// and "第 n - p 页" with the number of pages actually laid out.
void BuildListing(Report& report, const QString& title, const QString& nameColumn);
// Shows a listing of the rows in the preview; then the list goes back to its first row.
void ShowListing(Report& report, Dataset* rows);
