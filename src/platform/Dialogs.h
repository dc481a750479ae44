#pragma once
// What the program's modal dialogs share: component name, caption, a fixed
// client area in bold 宋体 16 px; rows of a caption and a field (the caption
// is the field's buddy); sunken display boxes; centring on the screen when
// shown; the first field focused with its text selected; and one place where
// a dialog hears that it was shown or closed, whichever way it was closed.

#include <QDialog>
#include <QLabel>
#include <functional>

class EditX;
class QPushButton;

// A sunken box showing a value the user does not type: a count, a number the
// program gives, a looked-up name. Screen readers get its name and, as its
// value and its description, the text it shows; a plain label named for
// them would offer the name alone.
class ValueBox : public QLabel {
    Q_OBJECT
public:
    ValueBox(const QString& accessibleName, QWidget* parent);
};

class FormDialog : public QDialog {
    Q_OBJECT
public:
    FormDialog(QWidget* parent, const QString& name, const QString& caption, const QSize& client);

    // A caption from x on the row of `control`, reaching to the control's left
    // edge, as the control's buddy.
    QLabel* addCaption(const QString& text, int x, QWidget* control);
    // An input field at `at` with its caption from captionX; `place` orders
    // the Up/Down moves.
    EditX* addField(const QString& caption, int captionX, const QRect& at, int place, int kind, int maxLength);
    // A sunken box showing a value the user does not type (a looked-up name).
    QLabel* addBox(const QRect& at, const QString& accessibleName);
    QPushButton* addButton(const QString& caption, const QRect& at, bool isDefault = false);

    // The control that takes the focus, its text all selected, when the
    // dialog shows and after a refusal.
    void setFirstField(QWidget* control) { m_first = control; }
    void focusFirstField();

    // Shows the dialog modally (through the test seam), its result preset to Rejected.
    int Open();

    // Every way of closing (a button, Esc, the title bar) ends here; closed() runs.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    // Hooks for what a dialog does to other windows while it is open.
    virtual void shown() {}
    virtual void closed() {}

private:
    QWidget* m_first = nullptr;
    bool m_selectOnActivate = false;
};

// The editor of one row of a list, opened either to add rows or to change
// one row, which it is told of when it opens (not through shared state). It
// tells whoever listens (its list) what became of each write: saved(rowId)
// after a row was written (the new row's id when it was added), saveFailed
// after the books refused it (the row being changed, or -1 when adding).
class RowEditor : public FormDialog {
    Q_OBJECT
public:
    using FormDialog::FormDialog;

    bool adding() const { return m_rowId < 0; }
    // The row being changed; -1 when adding.
    qint64 rowId() const { return m_rowId; }

signals:
    void saved(qint64 rowId);
    void saveFailed(qint64 rowId);

protected:
    // Takes the mode, sets the caption ("新增" or "更改", unless the editor
    // keeps its own) and shows the editor modally.
    int openFor(qint64 rowId, bool captionByMode = true);
    // A slot for 确定 that runs `save` guarded; when it throws, the error is
    // shown, saveFailed is told, and the first field has the focus again.
    std::function<void()> guardedSave(std::function<void()> save);
    // Whether a list listens to saveFailed (without one, the editor puts its
    // dataset back itself).
    bool listFollows() const;

private:
    qint64 m_rowId = -1;
};

