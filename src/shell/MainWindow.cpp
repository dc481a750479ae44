#include "MainWindow.h"

#include "About.h"
#include "BackupMenu.h"
#include "core/Announcements.h"
#include "core/DataModule.h"
#include "core/ModuleTable.h"
#include "core/ProgramState.h"
#include "Help.h"
#include "core/Password.h"
#include "OperationDateDialog.h"
#include "cheques/ChequeRegister.h"
#include "daily_funds/DailyFundsDialog.h"
#include "daily_funds/DailyFundsWindow.h"
#include "journal/MonthClosingDialog.h"
#include "journal/JournalWindow.h"
#include "masterdata/UnitList.h"
#include "masterdata/UnitEditor.h"
#include "masterdata/CategoryList.h"
#include "masterdata/MethodList.h"
#include "masterdata/Units.h"
#include "operators/Operators.h"
#include "operators/OperatorList.h"
#include "operators/PasswordDialog.h"
#include "operators/SignInDialog.h"
#include "platform/Desktop.h"
#include "platform/Forms.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"
#include "platform/Progress.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>

MainWindow* Form1 = nullptr;

namespace {
const int kPanelWidths[6] = {130, 60, 60, 60, 250, 50};

// The journal, the cheques and the daily funds report keep or read their rows
// under the current unit. Books without any unit are asked for the first one
// before any of them opens, and without it the module stays closed, so that nothing is kept under a unit
// that no list shows. Books that are only viewed take no unit and open as they are.
bool FirstUnitReady(const QString& caption)
{
    if (!DataModule1->SetDanWei->isEmpty() || DataModule1->ReadOnly)
        return true;
    // Another cashier may have added the first unit since the list was read.
    DataModule1->SetDanWei->reopen();
    if (!DataModule1->SetDanWei->isEmpty()) {
        if (St.UnitName.isEmpty())
            WorkInUnit(FirstUnit());
        return true;
    }
    Beep();
    MessageBox(QStringLiteral("还没有单位！请先新增第一个单位。"), caption, MB_ICONEXCLAMATION);
    UnitEditor editor(Form1);
    return editor.AddFirstUnit();
}
}  // namespace

MainWindow::MainWindow()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("松果簿"));
    setWindowIcon(QIcon(QStringLiteral(":/forms/songguobu.png")));
    MDIClient = new QMdiArea(this);
    MDIClient->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(MDIClient);
    m_background = QPixmap(QStringLiteral(":/forms/background.jpg"));
    MDIClient->viewport()->installEventFilter(this);
    buildMenu();
    buildStatusBar();
    FormCreate();
}

MainWindow::~MainWindow()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void MainWindow::FormCreate()
{
    m_instance = std::make_unique<SingleInstance>(QStringLiteral("松果簿"));
    if (m_instance->alreadyRunning()) {
        MessageBox(QStringLiteral("本程序已运行！"), QStringLiteral("松果簿"), MB_ICONEXCLAMATION);
        m_terminated = true;
    }
    const QDate today = QDate::currentDate();
    St.StartDate = today;
    SetOperationDate(today);
    setPanelText(0, QStringLiteral("操作日期:") + St.OperationDate.toString(QStringLiteral("yyyy-MM-dd")));
    layoutFrame();
}

// The menu is the module table's: each entry's item in its menu, named as the
// table names it; what the item does is the shell's, by the entry's id.
void MainWindow::buildMenu()
{
    addMenuItems();
    registerWindows();
    connectCommands();
    // A sign-in sets the items by the operator's rights and names the
    // operator and the unit in panels 2 and 4.
    SetOperatorFrame(this, m_items, [this] { showOperatorAndUnit(); });
    // A unit renamed while it is the current one goes on under its new name.
    connect(&Announce(), &Announcements::unitSwitched, this, &MainWindow::showOperatorAndUnit);
}

void MainWindow::addMenuItems()
{
    QHash<QString, QMenu*> menus;
    for (const ModuleEntry& e : ModuleTable()) {
        QMenu*& menu = menus[e.menu];
        if (!menu)
            menu = menuBar()->addMenu(e.menu);
        if (e.separatorBefore)
            menu->addSeparator();
        QAction* a = menu->addAction(e.caption);
        a->setObjectName(e.objectName);
        m_items.insert(e.id, a);
    }
    unitsItem = item(QStringLiteral("units"));
    categoriesItem = item(QStringLiteral("categories"));
    methodsItem = item(QStringLiteral("methods"));
    operationDateItem = item(QStringLiteral("operationDate"));
    operatorsItem = item(QStringLiteral("operators"));
    passwordItem = item(QStringLiteral("password"));
    signInItem = item(QStringLiteral("signIn"));
    backupItem = item(QStringLiteral("backup"));
    restoreItem = item(QStringLiteral("restore"));
    quitItem = item(QStringLiteral("quit"));
    journalItem = item(QStringLiteral("journal"));
    dailyFundsItem = item(QStringLiteral("dailyFunds"));
    monthClosingItem = item(QStringLiteral("monthClosing"));
    chequesItem = item(QStringLiteral("cheques"));
    aboutItem = item(QStringLiteral("about"));
    authorItem = item(QStringLiteral("author"));
    helpItem = item(QStringLiteral("help"));
}

QAction* MainWindow::item(const QString& id) const { return m_items.value(id); }

// The windows of the module table's entries, made by the modules the shell
// puts together (they stand above the table's layer).
void MainWindow::registerWindows()
{
    // The journal and the cheques keep their rows under the current unit.
    m_windows.insert(QStringLiteral("journal"), []() -> QWidget* {
        return FirstUnitReady(QStringLiteral("日记帐")) ? new JournalWindow : nullptr;
    });
    m_windows.insert(QStringLiteral("cheques"), []() -> QWidget* {
        return FirstUnitReady(QStringLiteral("支票管理")) ? new ChequeRegister : nullptr;
    });
    m_windows.insert(QStringLiteral("units"), [] { return new UnitList; });
    m_windows.insert(QStringLiteral("categories"), [] { return new CategoryList; });
    m_windows.insert(QStringLiteral("methods"), [] { return new MethodList; });
    m_windows.insert(QStringLiteral("operators"), [] { return new OperatorList; });
}

// What each item does, by its entry's id. The gate and the windows read the
// books: each command runs guarded.
void MainWindow::connectCommands()
{
    const QHash<QString, std::function<void()>> commands = {
        {QStringLiteral("quit"), [this] { close(); }},
        {QStringLiteral("about"), [this] { showAbout(); }},
        {QStringLiteral("author"), [this] { showAuthor(); }},
        {QStringLiteral("help"), [this] { showHelp(); }},
        {QStringLiteral("dailyFunds"), [this] { openDailyFunds(); }},
        // Month closing writes and nothing else: a book that is only viewed refuses before the gate.
        {QStringLiteral("monthClosing"), [this] {
             if (!RefuseWrite(QStringLiteral("结帐")))
                 OpenDialogOf(QStringLiteral("monthClosing"), [this] { ShowModal(monthClosingDialog()); });
         }},
        {QStringLiteral("operationDate"), [this] {
             OpenDialogOf(QStringLiteral("operationDate"), [this] { ShowModal(operationDateDialog()); });
         }},
        {QStringLiteral("password"), [this] {
             if (!RefuseWrite(QStringLiteral("密码")))
                 passwordDialog()->ChangePassword();
         }},
        {QStringLiteral("signIn"), [this] { signInDialog()->SignIn(); }},
        {QStringLiteral("backup"), [this] { OpenDialogOf(QStringLiteral("backup"), [this] { BackUpBooksByHand(this); }); }},
        {QStringLiteral("restore"), [this] { OpenDialogOf(QStringLiteral("restore"), [this] { RestoreBooks(this); }); }},
        // The unit list of books without units opens with the first unit's editor.
        {QStringLiteral("units"), [this] {
             auto* units = qobject_cast<UnitList*>(OpenModule(QStringLiteral("units")));
             if (units && DataModule1->SetDanWei->isEmpty() && !DataModule1->ReadOnly)
                 static_cast<UnitEditor*>(units->editor())->AddFirstUnit();
         }},
    };
    for (auto i = m_items.cbegin(); i != m_items.cend(); ++i) {
        const QString id = i.key();
        std::function<void()> run = commands.value(id);
        if (!run && m_windows.contains(id))
            run = [this, id] { OpenModule(id); };
        Q_ASSERT_X(run, "MainWindow::connectCommands", qPrintable(id));
        if (!run)
            continue;  // an entry with nothing behind it yet: its item does nothing
        // The About box and help read nothing of the books; quitting closes the windows, each guarded itself.
        connect(i.value(), &QAction::triggered, this, Guard(std::move(run)));
    }
}

void MainWindow::buildStatusBar()
{
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setMinimumHeight(24);
    const QString design[6] = {QString(), QStringLiteral("操作员"), QString(), QStringLiteral("单位名称"), QString(), QString()};
    for (int i = 0; i < 6; ++i) {
        auto* p = new QLabel(design[i], StatusBar1);
        p->setObjectName(QStringLiteral("Panel%1").arg(i));
        p->setFrameStyle(QFrame::Panel | (i == 1 || i == 3 ? QFrame::Raised : QFrame::Sunken));
        p->setAlignment(i >= 1 && i <= 3 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        p->setIndent(3);
        Panels[i] = p;
    }
    Gauge1 = new QProgressBar(StatusBar1);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    Gauge1->setTextVisible(false);
    // Long work below the shell (the journal book) moves the gauge; it is drawn at once, as the work goes on.
    SetProgressHandler([gauge = QPointer<QProgressBar>(Gauge1)](int percent) { if (gauge) { gauge->setValue(percent); gauge->repaint(); } });
}

void MainWindow::setPanelText(int i, const QString& text) { Panels[i]->setText(text); }

void MainWindow::showOperatorAndUnit()
{
    setPanelText(2, St.Operator);
    setPanelText(4, St.UnitName);
}
QString MainWindow::panelText(int i) const { return Panels[i]->text(); }

// Module windows close first, so that each keeps what it stores on closing
// (its column widths) when the program ends.
void MainWindow::closeEvent(QCloseEvent* event)
{
    MDIClient->closeAllSubWindows();
    QMainWindow::closeEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    layoutFrame();
}

// The panels stand side by side from the left; the gauge fills the status bar
// to the right of panel 4.
void MainWindow::layoutFrame()
{
    const int h = StatusBar1->height();
    int x = 0;
    for (int i = 0; i < 6; ++i) {
        const int w = i == 5 ? qMax(kPanelWidths[5], StatusBar1->width() - x) : kPanelWidths[i];
        Panels[i]->setGeometry(x, 0, w, h);
        x += kPanelWidths[i];
    }
    int sum = 0;
    for (int i = 0; i < 5; ++i)
        sum += kPanelWidths[i];
    Gauge1->setGeometry(sum + 3, 3, qMax(0, StatusBar1->width() - sum - 6), qMax(0, h - 4));
    Gauge1->raise();
    MDIClient->viewport()->update();
}

// The background picture is stretched over the client area above the status bar.
bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == MDIClient->viewport() && event->type() == QEvent::Resize && !m_background.isNull()) {
        const QSize size = MDIClient->viewport()->size();
        MDIClient->setBackground(m_background.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return QMainWindow::eventFilter(watched, event);
}

QWidget* MainWindow::OpenModule(const QString& id)
{
    const ModuleEntry* entry = ModuleById(id);
    if (!entry || entry->window.isEmpty() || !m_windows.contains(id))
        return nullptr;
    return OpenModule(entry->window, entry->password, m_windows.value(id));
}

QWidget* MainWindow::OpenModule(const QString& name, const QString& gateColumn, const std::function<QWidget*()>& create)
{
    if (QWidget* open = raisedWindow(name))
        return open;
    if (AskModulePassword(gateColumn))
        return nullptr;
    return moduleWindow(name, create);
}

QWidget* MainWindow::raisedWindow(const QString& name)
{
    for (QMdiSubWindow* sub : MDIClient->subWindowList()) {
        if (sub->widget() && QString::compare(sub->widget()->objectName(), name, Qt::CaseInsensitive) == 0) {
            MDIClient->setActiveSubWindow(sub);
            sub->raise();
            return sub->widget();
        }
    }
    return nullptr;
}

QWidget* MainWindow::moduleWindow(const QString& name, const std::function<QWidget*()>& create)
{
    if (QWidget* open = raisedWindow(name))
        return open;
    QWidget* w = create();
    if (!w)
        return nullptr;  // the module has declined to open
    w->setObjectName(name);
    RegisterForm(w);
    QMdiSubWindow* sub = MDIClient->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(windowIcon());
    RememberPlacement(sub, QStringLiteral("Windows/") + name);
    sub->show();
    return w;
}

void MainWindow::OpenDialog(const QString& gateColumn, const std::function<void()>& show)
{
    if (!AskModulePassword(gateColumn))
        show();
}

void MainWindow::OpenDialogOf(const QString& id, const std::function<void()>& show)
{
    const ModuleEntry* entry = ModuleById(id);
    OpenDialog(entry ? entry->password : QString(), show);
}

// A dialog the main window keeps for the whole run, made the first time it is wanted.
template <class Dialog>
Dialog* MainWindow::kept(Dialog*& slot)
{
    if (!slot)
        slot = new Dialog(this);
    return slot;
}

SignInDialog* MainWindow::signInDialog() { return kept(m_signIn); }
MonthClosingDialog* MainWindow::monthClosingDialog() { return kept(m_monthClosing); }
OperationDateDialog* MainWindow::operationDateDialog() { return kept(m_operationDate); }
PasswordDialog* MainWindow::passwordDialog() { return kept(m_password); }
DailyFundsDialog* MainWindow::dailyFundsDialog() { return kept(m_dailyFunds); }

// The gate is asked once: the window the dialog asks for opens without it.
// An open window shows the span chosen now.
void MainWindow::openDailyFunds()
{
    OpenDialogOf(QStringLiteral("dailyFunds"), [this] {
        // A report of the current unit's books: books without units are asked for the first one, as the journal is.
        if (!FirstUnitReady(QStringLiteral("资金日报表")))
            return;
        DailyFundsDialog* dialog = dailyFundsDialog();
        if (!dialog->Open())
            return;
        const QDate from = dialog->from(), to = dialog->to();
        bool made = false;
        auto* window = qobject_cast<DailyFundsWindow*>(moduleWindow(ModuleById(QStringLiteral("dailyFunds"))->window, [&]() -> QWidget* {
            made = true;
            return new DailyFundsWindow(from, to);
        }));
        if (window && !made)
            window->showSpan(from, to);
    });
}

void MainWindow::showAbout()
{
    ShowModal(kept(m_about));
}

void MainWindow::showAuthor() { ShowStoneManAbout(this); }

void MainWindow::showHelp() { ShowHelp(this); }

bool AskModulePassword(const QString& gateColumn)
{
    Dataset* passwords = DataModule1->SetPassword;
    if (passwords->isEmpty())
        return false;
    // Someone whose row is gone (or who never had one) has no rights: he
    // signs in first, and the module must then be one the new operator may use.
    if (!OperatorListed(St.Operator)) {
        if (!Form1 || !Form1->signInDialog()->SignIn())
            return true;
        const ModuleRights* module = ModuleOfGate(gateColumn);
        if (!module || !passwords->lookup({QStringLiteral("操作员")}, {St.Operator}, module->use).toBool())
            return true;
    }
    const QVariant flag = passwords->lookup({QStringLiteral("操作员")}, {St.Operator}, gateColumn);
    if (!flag.toBool())
        return false;
    QString typed;
    if (!InputQuery(QStringLiteral("密码"), QStringLiteral("请输入密码！"), typed, true))
        return true;
    if (!CheckOperatorPassword(*passwords, St.Operator, typed)) {
        Beep();
        MessageBox(QStringLiteral("密码错误！不能打开窗口！"), Form1 ? Form1->windowTitle() : QStringLiteral("松果簿"), MB_ICONEXCLAMATION);
        return true;
    }
    return false;
}
