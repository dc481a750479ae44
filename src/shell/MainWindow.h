#pragma once
// The main window: an MDI frame with the menu, the status bar with its six
// panels and the gauge, and the per-module password gate.

#include <QHash>
#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QProgressBar;
class DailyFundsDialog;
class MonthClosingDialog;
class OperationDateDialog;
class PasswordDialog;
class SignInDialog;
class SingleInstance;
class TAboutBox;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    // True when another copy was running: the program must end.
    bool terminated() const { return m_terminated; }

    // Opens the window of the module table's entry `id` ("journal") behind
    // its gate, made by the window factory the shell registered for it.
    QWidget* OpenModule(const QString& id);
    // Opens a module window: an open one comes to the front without the gate;
    // otherwise the gate is asked, and create() makes the window (or declines
    // with nullptr). Returns the window, or nullptr when none opened.
    QWidget* OpenModule(const QString& name, const QString& gateColumn, const std::function<QWidget*()>& create);
    // Shows a modal dialog behind the gate.
    void OpenDialog(const QString& gateColumn, const std::function<void()>& show);
    // Shows a modal dialog behind the gate of the module table's entry `id`.
    void OpenDialogOf(const QString& id, const std::function<void()>& show);
    // The menu item of the module table's entry `id`; nullptr when there is none.
    QAction* item(const QString& id) const;

    // The dialogs the menu opens, each made when first wanted (the books are
    // open by then) and kept for the run: the sign-in keeps the last choice.
    SignInDialog* signInDialog();
    MonthClosingDialog* monthClosingDialog();
    OperationDateDialog* operationDateDialog();
    PasswordDialog* passwordDialog();
    DailyFundsDialog* dailyFundsDialog();

    // 操作 → 资金日报表: behind the journal's gate, the dialog for the day or
    // the span; its preview, or the report in a window of its own.
    void openDailyFunds();

    // Sets status panel i.
    void setPanelText(int i, const QString& text);
    // Panels 2 and 4: the operator and the unit of the work (St).
    void showOperatorAndUnit();
    QString panelText(int i) const;

    QMdiArea* MDIClient = nullptr;
    QProgressBar* Gauge1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* Panels[6] = {};

    // The menu items, as item(id) finds them; their object names are N4 … N19.
    QAction *unitsItem, *categoriesItem, *methodsItem, *operationDateItem;  // 设置
    QAction *operatorsItem, *passwordItem, *signInItem, *quitItem;
    QAction *backupItem, *restoreItem;  // 数据备份, 数据恢复 (behind the gate of 密码管理)
    QAction *journalItem, *dailyFundsItem, *monthClosingItem, *chequesItem;  // 操作
    QAction *aboutItem, *authorItem, *helpItem;             // 关于

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void buildMenu();
    void addMenuItems();
    void registerWindows();
    void connectCommands();
    void buildStatusBar();
    void layoutFrame();
    void showAbout();
    void showAuthor();
    void showHelp();
    // The module window of that name brought to the front, or made by
    // create() and added (nullptr when create() declines), without the gate.
    QWidget* moduleWindow(const QString& name, const std::function<QWidget*()>& create);
    // The open module window of that name, brought to the front; nullptr when none is open.
    QWidget* raisedWindow(const QString& name);

    template <class Dialog>
    Dialog* kept(Dialog*& slot);
    QHash<QString, QAction*> m_items;                            // by module table id
    QHash<QString, std::function<QWidget*()>> m_windows;  // window factories by module table id
    SignInDialog* m_signIn = nullptr;
    MonthClosingDialog* m_monthClosing = nullptr;
    OperationDateDialog* m_operationDate = nullptr;
    PasswordDialog* m_password = nullptr;
    DailyFundsDialog* m_dailyFunds = nullptr;
    TAboutBox* m_about = nullptr;
    std::unique_ptr<SingleInstance> m_instance;
    bool m_terminated = false;
    QPixmap m_background;
};

extern MainWindow* Form1;

// The gate: true means the window must stay closed, false that it may open.
bool AskModulePassword(const QString& gateColumn);
