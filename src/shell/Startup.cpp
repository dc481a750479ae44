#include "Startup.h"

#include "BackupMenu.h"
#include "MainWindow.h"
#include "bank_statements/BankStatementCommands.h"
#include "core/BookFile.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "journal_import/JournalImportDialogs.h"
#include "export/SheetFile.h"
#include "journal/JournalWindow.h"
#include "journal_print/JournalSearchDialog.h"
#include "masterdata/CoverDialog.h"
#include "masterdata/UnitList.h"
#include "masterdata/Units.h"
#include "operators/Operators.h"
#include "operators/SignInDialog.h"
#include "platform/FileDialogs.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"
#include "platform/ProgramPlaces.h"
#include "reconciliation/ReconciliationStatement.h"

#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>
#include <exception>

void InitResources()
{
    // The pictures live in the core library, which a static link would otherwise drop.
    Q_INIT_RESOURCE(forms);
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    InitResources();
    // Nothing the program shows may open the books behind SQLite's back.
    GuardFileDialogs(*this);
    // Calendars and date pickers speak Chinese, as every other text does.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    InstallQtTranslations(this);
    setApplicationName(QStringLiteral("SongGuoBu"));
    setApplicationVersion(QStringLiteral(SGB_VERSION));
    // The desktop entry the windows belong to, when the program is installed.
    setDesktopFileName(QStringLiteral("cn.songguobu.SongGuoBu"));
    setWindowIcon(QIcon(QStringLiteral(":/forms/songguobu.png")));
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        // The last net: handlers that touch the books catch their own errors.
        ReportError(e);
    } catch (...) {
        MessageBox(QStringLiteral("未知错误"), QStringLiteral("松果簿"), MB_ICONERROR);
    }
    return false;
}

bool InstallQtTranslations(QCoreApplication* app)
{
    // Qt's own texts (edit menus, file, print and preview dialogs) in Chinese;
    // without the translation files they simply stay in English.
    auto* translator = new QTranslator(app);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void InstallFontSubstitutions()
{
    const QStringList song = {QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC")};
    for (const char* family : {"宋体", "新宋体", "SimSun", "NSimSun"})
        QFont::insertSubstitutions(QString::fromUtf8(family), song);
}

void CreateDialogs(QWidget* owner)
{

    // The journal's buttons for the search, the book and the statement open
    // modules the journal does not know. The search dialog keeps what was
    // chosen last time from one opening to the next.
    auto* search = new JournalSearchDialog(owner);
    auto* cover = new CoverDialog(owner);
    UnitList::PrintCover = [cover] { cover->Show(); };
    // The reconciliation statement's bank statement buttons: importing opens
    // the matching window on the operation month when it is done.
    ReconciliationStatement::BankStatementCommand = [](QWidget* on, ListCommand command, const QString& account) {
        if (command == ListCommand::ImportStatement && !ImportBankStatement(on, account))
            return false;
        return MatchBankStatement(on, account);
    };
    // Every 导出Excel button (the journal's, the previews') writes through the export.
    InstallSheetExport();
    JournalWindow::OpenCommand = [search, owner](ListCommand command, const QString& account) {
        if (command == ListCommand::ImportJournal) {
            ImportJournal(owner, account);
        } else if (command == ListCommand::Statement) {
            ReconciliationStatement statement(owner);
            statement.OpenFor(account);
        } else {
            search->Open(command, account);
        }
    };
}

namespace {
// The start checked the pages it reads; the rest of the books is read in a
// thread of its own while the cashier works. Damage found there turns the
// books to viewing only, with the notice.
void CheckWholeBookInBackground()
{
    if (DataModule1->Damaged || DataModule1->BookPath.isEmpty())
        return;
    auto* check = new WholeBookCheck(DataModule1->BookPath, DataModule1);
    QObject::connect(check, &WholeBookCheck::damaged, DataModule1,
                     [](const QString& finding) { Guarded([&finding] { DataModule1->MarkDamaged(finding); }); });
    check->start();
}
}  // namespace

bool StartUp()
{
    InstallFontSubstitutions();
    // Installed, the first start makes the user's folders from what was delivered.
    QString why;
    if (!PreparePlaces(Places(), &why)) {
        MessageBox(QStringLiteral("不能准备帐簿的文件夹：") + why, QStringLiteral("松果簿"), MB_ICONERROR);
        return false;
    }
    Form1 = new MainWindow;
    if (Form1->terminated())
        return false;
    // Before anything is written to the books, the first start of a day copies them.
    TDataModule1::BeforeFirstWrite = BackUpDaily;
    if (!TDataModule1::Create(qApp))
        return false;
    NoteBooksOpened();
    CreateDialogs(Form1);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        Form1->setGeometry(screen->availableGeometry());
    Form1->showMaximized();
    // With operators in the books someone signs in before the work starts;
    // leaving the sign-in ends the program. Without them nobody signs in, and
    // the program works in the first unit of the list (none on new books,
    // until the first module asks for it).
    if (DataModule1->SetPassword->isEmpty()) {
        St.Operator = QStringLiteral("");
        St.UnitName = FirstUnit();
        ShowOperatorInFrame();
    } else if (!Form1->signInDialog()->SignIn()) {
        return false;
    }
    CheckWholeBookInBackground();
    return true;
}

void ShutDown()
{
    delete Form1;  // owns the dialogs
    NoteBooksClosing();
    delete DataModule1;
    TDataModule1::BeforeFirstWrite = {};
}
