#include "ChequeRegister.h"

#include "Cheques.h"
#include "ChequeSearchDialog.h"
#include "ChequeEditor.h"
#include "ChequePrintDialog.h"
#include "PostingDialog.h"
#include "core/Announcements.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "platform/DbGrid.h"
#include "platform/EditX.h"
#include "platform/Desktop.h"
#include "platform/Forms.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>

namespace {
const int kTabBarHeight = 26;
const int kVisibleColumns = 9;
const int kDesignedTabWidth = 688 - 40;  // the tab control at the window's designed width

// The width a command of the tab strip needs for the longest of its captions.
int buttonWidth(const QFont& font, const QStringList& captions)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& c : captions)
        widest = qMax(widest, metrics.horizontalAdvance(c));
    return qMax(45, widest + 16);
}
}  // namespace

ChequeRegister::ChequeRegister(QWidget* parent)
    : ListWindow(QStringLiteral("form26"), QStringLiteral("支票管理"), {688, 446}, parent), m_editor(new ChequeEditor(this)),
      m_search(new ChequeSearchDialog(this)), m_posting(new PostingDialog(this)),
      m_print(new ChequePrintDialog(this))
{
    follow(m_editor);
    setFont(SongFont(16, true));

    // The tab control: the tabs along its top edge, a framed page below;
    // the commands of the tab strip stand on it right of the tabs.
    TabFrame = new QWidget(this);
    TabFrame->setObjectName(QStringLiteral("TabFrame"));
    m_page = new QFrame(TabFrame);
    m_page->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    statusTabs = new QTabBar(TabFrame);
    statusTabs->setObjectName(QStringLiteral("TabControl1"));
    statusTabs->setFont(SongFont(14, true));
    statusTabs->setExpanding(false);
    statusTabs->setDrawBase(false);
    for (const QString& status : ChequeStatusCaptions())
        statusTabs->addTab(status);
    statusTabs->setCurrentIndex(0);

    const QFont commandFont = SongFont(15, true);
    const QFont stripFont = SongFont(14, true);
    auto named = [](QPushButton* b, const char* name, const QFont& font) {
        b->setObjectName(QString::fromLatin1(name));
        b->setFont(font);
        return b;
    };
    addButton = named(makeButton(TabFrame, ListCommand::Add, {8, 32, 65, 25}), "Button1", commandFont);
    changeButton = named(makeButton(TabFrame, ListCommand::Change, {80, 32, 65, 25}), "Button2", commandFont);
    deleteButton = named(makeButton(TabFrame, ListCommand::Delete, {152, 32, 65, 25}), "Button3", commandFont);
    printButton = named(makeButton(TabFrame, ListCommand::PrintCheque, {224, 32, 97, 25}), "printButton", commandFont);
    // The move buttons act by the caption they show, which follows the tab.
    QPushButton* moves[2];
    for (int i = 0; i < 2; ++i) {
        QPushButton* b = new QPushButton(TabFrame);
        connect(b, &QPushButton::clicked, this, Guard([this, b] { moveCheque(b->text()); }, [this] { Reload(); }));
        moves[i] = named(b, i == 0 ? "Button4" : "Button5", stripFont);
    }
    moveLeftButton = moves[0];
    moveRightButton = moves[1];
    searchButton = named(makeButton(TabFrame, ListCommand::Search, {}), "Button6", stripFont);
    postButton = named(makeButton(TabFrame, ListCommand::Post, {}), "Button7", stripFont);

    // The commands of the strip stand at its right end, each as wide as its
    // longest caption; the tabs have the rest of the strip.
    QStringList moveCaptions;
    for (int t = 0; t < kChequeStatusCount; ++t)
        moveCaptions << ChequeStatusAt(t).leftMove << ChequeStatusAt(t).rightMove;
    const int moveWidth = buttonWidth(stripFont, moveCaptions);
    const int commandWidth = buttonWidth(stripFont, {searchButton->text(), postButton->text()});
    int x = kDesignedTabWidth - 4;
    for (QPushButton* b : {postButton, searchButton, moveRightButton, moveLeftButton}) {
        const int w = b == postButton || b == searchButton ? commandWidth : moveWidth;
        x -= w;
        b->setGeometry(x, 0, w, 25);
        x -= 3;
    }
    m_stripLeft = x;

    CountBox = makeCountBox(TabFrame, {456, 34}, {528, 32, 113, 25});

    chequeGrid = makeGrid(TabFrame, DataModule1->SetZhiPiao, QStringLiteral("支票管理"), kChequeColumnWidths);
    keepAmountsWhole(2);  // 金额
    layOut();

    connect(statusTabs, &QTabBar::currentChanged, this, Guard([this] { statusChosen(); }));
    // The register shows the current unit's cheques; a move is dated by the operation date.
    auto follow = Guard([this] {
        if (!isClosing())
            Reload();
    });
    connect(&Announce(), &Announcements::unitSwitched, this, follow);
    connect(&Announce(), &Announcements::operatorSwitched, this, follow);
    connect(&Announce(), &Announcements::operationDateChanged, this, follow);
    statusChosen();
}

QString ChequeRegister::SelectedTab() const
{
    return ChequeStatusAt(statusTabs->currentIndex()).caption;
}

void ChequeRegister::statusChosen()
{
    const ChequeStatus& status = ChequeStatusAt(statusTabs->currentIndex());
    LoadChequeTab(*DataModule1->SetZhiPiao, status.caption);
    ShowCount();
    SetGridReadOnly();
    ApplyColumnWidths();
    moveLeftButton->setText(status.leftMove);
    moveRightButton->setText(status.rightMove);
    postButton->setVisible(status.posting);
}

void ChequeRegister::Reload() { statusChosen(); }

void ChequeRegister::SetGridReadOnly()
{
    for (int c = 0; c < kVisibleColumns; ++c)
        chequeGrid->setColumnReadOnly(c, true);
}

void ChequeRegister::command(ListCommand command)
{
    if (command == ListCommand::Search)
        m_search->Open();
    else if (command == ListCommand::Post)
        postCheque();
    else if (command == ListCommand::PrintCheque)
        printCheque();
}

void ChequeRegister::addRow() { m_editor->openNew(SelectedTab(), NextChequeNumber(St.UnitName)); }

void ChequeRegister::rowSaved(qint64 rowId)
{
    rows()->gotoBookmark({rowId, 0});
    ShowCount();
}

void ChequeRegister::changeRow()
{
    if (!RefuseWhenEmpty({}))
        m_editor->openChange(rows()->bookmark().rowid, SelectedTab());
}

// A deleted cheque is gone from the register only: a journal row it was
// posted into stays.
void ChequeRegister::deleteRow()
{
    if (RefuseWhenEmpty({}) || !ConfirmDeletion())
        return;
    BooksWrite write({{QStringLiteral("支票管理")}, St.UnitName, {}, {}, {rows()->bookmark().rowid}});
    rows()->remove();
    write.commit();
    ShowCount();
}

// The posting reads the current cheque; without one there is nothing to post.
void ChequeRegister::postCheque()
{
    if (RefuseWhenEmpty({}))
        return;
    m_posting->OpenFor(statusTabs->currentIndex());
}

// The cheque printed on the bank's form; without one there is nothing to print.
void ChequeRegister::printCheque()
{
    if (!RefuseWhenEmpty({}))
        m_print->openFor(rows()->bookmark().rowid);
}

void ChequeRegister::moveCheque(const QString& caption)
{
    if (RefuseWrite(windowTitle()) || RefuseWhenEmpty({}))
        return;
    const std::optional<ChequeMove> move = MoveFor(caption);
    if (!move)
        return;
    Dataset& rows = *DataModule1->SetZhiPiao;
    const Dataset::Bookmark at = rows.bookmark();
    try {
        BooksWrite write({{QStringLiteral("支票管理")}, St.UnitName, {}, {}, {at.rowid}});
        rows.edit();
        rows.setValue(QStringLiteral("分类"), move->status);
        rows.setValue(QStringLiteral("处理日期"), move->dated ? QVariant(St.OperationDate) : QVariant());
        rows.post();
        write.commit();
    } catch (const std::exception& e) {
        // The data module has shown the refusal; the cheque stays where it
        // was, and so does the cursor.
        ReportError(e);
        ReloadAt(at);
        return;
    }
    statusChosen();  // the moved cheque leaves this tab
}

void ChequeRegister::resizeEvent(QResizeEvent* event)
{
    ListWindow::resizeEvent(event);
    layOut();
}

// The tab control follows the window, the grid the tab control.
void ChequeRegister::layOut()
{
    const int tabW = qMax(0, width() - 40), tabH = qMax(0, height() - 44);
    TabFrame->setGeometry(16, 16, tabW, tabH);
    statusTabs->setGeometry(0, 0, qMin(tabW, m_stripLeft - 1), kTabBarHeight);
    m_page->setGeometry(0, kTabBarHeight - 2, tabW, qMax(0, tabH - kTabBarHeight + 2));
    chequeGrid->setGeometry(8, 64, qMax(0, tabW - 16), qMax(0, tabH - 80));
}
