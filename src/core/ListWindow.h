#pragma once
// What the list windows of the books share: a read-only grid over one of the
// data module's datasets with its column widths kept in 网格, the count box,
// command buttons that run guarded, a context menu, the empty-list refusals,
// the deletion question, and the reload after a failed save that returns to
// the row the user was on. A window keeps only what is its own: its layout,
// its commands and what its reload shows.

#include "platform/Dataset.h"

#include <QHash>
#include <QSet>
#include <QVector>
#include <QWidget>
#include <functional>

class DbGrid;
class QLabel;
class QMenu;
class QAction;
class QDialog;
class QPushButton;
class RowEditor;
struct BooksWritten;

// The commands of the lists' buttons and context menus, known by what they
// do; the caption each shows comes from one table (CommandCaption).
enum class ListCommand {
    Add, Change, Delete, Insert, Post,           // they write to the books
    Print, BookPrint, Search, Statement, Export,  // they read
    ImportStatement, MatchStatement, ImportJournal, PrintCheque, Ok, Cancel,
};
// The caption of the command's button or menu entry ("新增", "帐本打印" …).
QString CommandCaption(ListCommand command);
// Whether the command writes to the books: it is refused when they are only viewed.
bool CommandWrites(ListCommand command);

class ListWindow : public QWidget {
    Q_OBJECT
public:
    // Registers the window under `name` ("form4") so that others find it.
    ListWindow(const QString& name, const QString& caption, const QSize& designed, QWidget* parent = nullptr);

    // The grid on `on` over `rows`, in the lists' fonts. Its first designedWidths.size() columns
    // show, at the widths stored in 网格 under widthKey (or the designed
    // ones); the further fields are no part of the grid.
    DbGrid* makeGrid(QWidget* on, Dataset* rows, const QString& widthKey, const QVector<int>& designedWidths);
    // "总条数：" and the sunken box beside it, which the data module keeps
    // up to date as the dataset moves.
    QLabel* makeCountBox(QWidget* on, const QPoint& captionAt, const QRect& boxAt);
    // A button showing the command's caption whose click runs
    // buttonClicked(command), guarded: an error is shown and the list reloads.
    QPushButton* makeButton(QWidget* on, ListCommand command, const QRect& at);
    // An entry of the context menu, guarded likewise.
    QAction* addMenuCommand(ListCommand command, std::function<void()> handler);

    Dataset* rows() const { return m_rows; }
    DbGrid* grid() const { return m_grid; }
    QLabel* countBox() const { return m_countBox; }
    QMenu* menu() const { return m_menu; }

    // The one handler of the command buttons: Add, Change and Delete go to
    // addRow(), changeRow() and deleteRow(), any other command to command().
    virtual void buttonClicked(ListCommand command);
    // Loads what the window shows; by default the dataset is opened again.
    virtual void Reload();

    // Lays a column of amounts out at least as wide as the largest amount a
    // field takes, whatever width is stored for it; a person may still make
    // it narrower, and the grid then draws the amounts smaller.
    void keepAmountsWhole(int column) { m_amountColumns.insert(column); }

    void ApplyColumnWidths();
    void SaveColumnWidths();
    void ShowCount();

    // When the list has no current row: beeps, shows message (when there is
    // one; flags 48, titled with the caption) and answers true.
    bool RefuseWhenEmpty(const QString& message);
    // "请问是否要删除？" (flags 36). True on yes.
    bool ConfirmDeletion();
    // After a failed save: drops what the dataset holds but the books do not,
    // reloads, lays the grid out again and goes back to the bookmarked row.
    void ReloadAt(const Dataset::Bookmark& at);
    // The list follows what its editor writes: rowSaved() after each row
    // written, and after a refused one ReloadAt() the row being changed.
    void follow(RowEditor* editor);
    // F5: the rows again as the books hold them now (what other cashiers
    // wrote meanwhile), on the same row. For the windows without a refresh
    // of their own.
    void refreshOnF5();

    QSize sizeHint() const override { return m_designed; }

    // The caption that the list's messages carry: the window's own.
    virtual QString caption() const { return windowTitle(); }

    // Closed, and gone once control is back in the event loop: it no longer
    // follows what is announced.
    bool isClosing() const { return m_closing; }

protected:
    // Runs as the context menu opens (to enable or disable its entries).
    virtual void MenuPopup() {}
    virtual void addRow() {}
    virtual void changeRow() {}
    virtual void deleteRow() {}
    virtual void command(ListCommand command) { Q_UNUSED(command); }
    // Row `rowId` was written by the editor: by default the count is shown again.
    virtual void rowSaved(qint64 rowId)
    {
        Q_UNUSED(rowId);
        ShowCount();
    }
    // The books refused the editor's row (they have said why): by default
    // the list shows what they hold, on the row being changed.
    virtual void rowRefused(qint64 rowId) { ReloadAt({rowId, 0}); }
    // A write of the books committed (by this window or any other): by
    // default a write of the list's table for the current unit (or for
    // every unit) reloads the list, on the row the user was on.
    virtual void followWrite(const BooksWritten& notice);
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QSize m_designed;
    Dataset* m_rows = nullptr;
    DbGrid* m_grid = nullptr;
    QLabel* m_countBox = nullptr;
    QMenu* m_menu = nullptr;
    QString m_widthKey;
    QVector<int> m_widths;
    // Widths the person left in this window, kept across reloads of its rows.
    QHash<int, int> m_kept;
    QSet<int> m_amountColumns;
    bool m_widthsApplied = false;
    bool m_closing = false;
};

// The list part of a modal dialog (the reconciliation statement, the cheque
// search): it fills the dialog and brings the grid, the count box and the
// guarded buttons of a list window, while the commands and the caption are
// the dialog's. It registers under the dialog's name, so that the data
// module finds its count box. The dialog stores the widths when it closes.
class DialogList : public ListWindow {
    Q_OBJECT
public:
    DialogList(QDialog* host, const QSize& designed, std::function<void(ListCommand)> commands);
    void buttonClicked(ListCommand command) override;
    QString caption() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDialog* m_host;
    std::function<void(ListCommand)> m_commands;
};
