#include "MainWindow.h"

#include "About.h"
#include "BackupMenu.h"
#include "core/Announcements.h"
#include "core/DataModule.h"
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

// The journal and the cheques keep their rows under the current unit. Books
// without any unit are asked for the first one before either opens, and
// without it the module stays closed, so that nothing is kept under a unit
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

void MainWindow::buildMenu()
{
    auto item = [this](QMenu* menu, const char* name, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    QMenu* setup = menuBar()->addMenu(QStringLiteral("设置"));
    unitsItem = item(setup, "N4", QStringLiteral("单位资料"));
    categoriesItem = item(setup, "N5", QStringLiteral("凭证分类"));
    methodsItem = item(setup, "N6", QStringLiteral("结算方式"));
    operationDateItem = item(setup, "N11", QStringLiteral("操作日期"));
    setup->addSeparator();
    operatorsItem = item(setup, "N13", QStringLiteral("密码管理"));
    passwordItem = item(setup, "N12", QStringLiteral("密码"));
    signInItem = item(setup, "N14", QStringLiteral("注销"));
    setup->addSeparator();
    backupItem = item(setup, "backupItem", QStringLiteral("数据备份"));
    restoreItem = item(setup, "restoreItem", QStringLiteral("数据恢复"));
    setup->addSeparator();
    quitItem = item(setup, "N9", QStringLiteral("退出"));
    QMenu* work = menuBar()->addMenu(QStringLiteral("操作"));
    journalItem = item(work, "N8", QStringLiteral("日记帐"));
    dailyFundsItem = item(work, "DailyFundsItem", QStringLiteral("资金日报表"));
    monthClosingItem = item(work, "N10", QStringLiteral("结帐"));
    chequesItem = item(work, "N16", QStringLiteral("支票管理"));
    QMenu* about = menuBar()->addMenu(QStringLiteral("关于"));
    aboutItem = item(about, "N17", QStringLiteral("系统"));
    authorItem = item(about, "N18", QStringLiteral("石头人"));
    helpItem = item(about, "N19", QStringLiteral("帮助"));

    connect(quitItem, &QAction::triggered, this, &QWidget::close);
    connect(aboutItem, &QAction::triggered, this, &MainWindow::showAbout);
    connect(authorItem, &QAction::triggered, this, &MainWindow::showAuthor);
    connect(helpItem, &QAction::triggered, this, &MainWindow::showHelp);
    // The gate and the windows read the books: each item runs guarded.
    connect(journalItem, &QAction::triggered, this, Guard([this] {
        OpenModule(QStringLiteral("form10"), QStringLiteral("日记帐密码"),
                   []() -> QWidget* { return FirstUnitReady(QStringLiteral("日记帐")) ? new JournalWindow : nullptr; });
    }));
    connect(dailyFundsItem, &QAction::triggered, this, Guard([this] { openDailyFunds(); }));
    connect(chequesItem, &QAction::triggered, this, Guard([this] {
        OpenModule(QStringLiteral("form26"), QStringLiteral("支票管理密码"),
                   []() -> QWidget* { return FirstUnitReady(QStringLiteral("支票管理")) ? new ChequeRegister : nullptr; });
    }));
    // Month closing writes and nothing else: a book that is only viewed refuses before the gate.
    connect(monthClosingItem, &QAction::triggered, this, Guard([this] {
        if (!RefuseWrite(QStringLiteral("结帐")))
            OpenDialog(QStringLiteral("结算密码"), [this] { ShowModal(monthClosingDialog()); });
    }));
    connect(operationDateItem, &QAction::triggered, this, Guard([this] {
        OpenDialog(QStringLiteral("操作日期密码"), [this] { ShowModal(operationDateDialog()); });
    }));
    connect(operatorsItem, &QAction::triggered, this, Guard([this] {
        OpenModule(QStringLiteral("form22"), QStringLiteral("密码管理密码"), [] { return new OperatorList; });
    }));
    connect(passwordItem, &QAction::triggered, this, Guard([this] {
        if (!RefuseWrite(QStringLiteral("密码")))
            passwordDialog()->ChangePassword();
    }));
    connect(signInItem, &QAction::triggered, this, Guard([this] { signInDialog()->SignIn(); }));
    // The whole books, every unit's: whoever may manage the operators may copy and replace them.
    connect(backupItem, &QAction::triggered, this, Guard([this] {
        OpenDialog(QStringLiteral("密码管理密码"), [this] { BackUpBooksByHand(this); });
    }));
    connect(restoreItem, &QAction::triggered, this, Guard([this] {
        OpenDialog(QStringLiteral("密码管理密码"), [this] { RestoreBooks(this); });
    }));
    // The unit list of books without units opens with the first unit's editor.
    connect(unitsItem, &QAction::triggered, this, Guard([this] {
        auto* units = qobject_cast<UnitList*>(
            OpenModule(QStringLiteral("form2"), QStringLiteral("单位资料密码"), [] { return new UnitList; }));
        if (units && DataModule1->SetDanWei->isEmpty() && !DataModule1->ReadOnly)
            static_cast<UnitEditor*>(units->editor())->AddFirstUnit();
    }));
    connect(categoriesItem, &QAction::triggered, this, Guard([this] {
        OpenModule(QStringLiteral("form4"), QStringLiteral("凭证分类密码"), [] { return new CategoryList; });
    }));
    connect(methodsItem, &QAction::triggered, this, Guard([this] {
        OpenModule(QStringLiteral("form7"), QStringLiteral("结算方式密码"), [] { return new MethodList; });
    }));
    // A sign-in sets the items by the operator's rights, in the order of the
    // modules, and names the operator and the unit in panels 2 and 4.
    // 数据备份 and 数据恢复 follow the rights of 密码管理, whose gate they are behind.
    SetOperatorFrame(this,
                     {{unitsItem}, {categoriesItem}, {methodsItem}, {operationDateItem},
                      {operatorsItem, backupItem, restoreItem}, {journalItem, dailyFundsItem}, {monthClosingItem},
                      {chequesItem}},
                     [this] { showOperatorAndUnit(); });
    // A unit renamed while it is the current one goes on under its new name.
    connect(&Announce(), &Announcements::unitSwitched, this, &MainWindow::showOperatorAndUnit);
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
    OpenDialog(QStringLiteral("日记帐密码"), [this] {
        DailyFundsDialog* dialog = dailyFundsDialog();
        if (!dialog->Open())
            return;
        const QDate from = dialog->from(), to = dialog->to();
        bool made = false;
        auto* window = qobject_cast<DailyFundsWindow*>(moduleWindow(QStringLiteral("DailyFunds"), [&]() -> QWidget* {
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
