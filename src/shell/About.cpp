#include "About.h"

#include "core/DataModule.h"
#include "core/ServerBook.h"
#include "platform/Desktop.h"
#include "platform/Format.h"
#include "platform/ProgramPlaces.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

QString BookPlaceLine()
{
    if (DataModule1 && !DataModule1->BookPath.isEmpty())
        return QDir::toNativeSeparators(DataModule1->BookPath);
    const QString driver = Setting(QStringLiteral("Database/Driver"), QStringLiteral("QSQLITE")).toString();
    if (driver == QLatin1String(kServerDriver)) {
        const ServerSettings server = ServerSettingsFromIni();
        return QStringLiteral("服务器 %1:%2 上的数据库 %3").arg(server.host).arg(server.port).arg(server.name);
    }
    return QDir::toNativeSeparators(Places().books + QStringLiteral("songguobu.db"));
}

QString MemoryLine(quint64 physicalBytes)
{
    const quint64 kilobytes = physicalBytes / 1024;
    return FormatFloat(QStringLiteral("#,###"), double(kilobytes) / 1000.0) + QStringLiteral(" MB");
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("系统"));
    setFixedSize(298, 391);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    QFont song(QStringLiteral("新宋体"));
    song.setPointSize(9);
    setFont(song);

    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setGeometry(8, 8, 281, 313);

    auto* icon = new QLabel(panel);
    icon->setPixmap(QPixmap(QStringLiteral(":/forms/songguobu.png")).scaled(33, 33, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    icon->setGeometry(24, 24, 33, 33);

    auto label = [panel](const QString& text, int x, int y, int w = 200) {
        auto* l = new QLabel(text, panel);
        l->setGeometry(x, y, w, 18);
        return l;
    };
    label(QStringLiteral("产品名称"), 72, 24, 64);
    ProductName = label(QStringLiteral("松果簿"), 136, 24, 120);
    label(QStringLiteral("版本"), 72, 48, 64);
    Version = label(QStringLiteral(SGB_VERSION), 136, 48, 120);

    const int left = 24, valueLeft = 96;
    int y = 88;
    const char* rows[] = {"版权", "备注", "内存", "网址", "E-Mail"};
    QLabel* values[5];
    for (int i = 0; i < 5; ++i, y += 24) {
        label(QString::fromUtf8(rows[i]), left, y, 70);
        values[i] = label(QString(), valueLeft, y, 180);
    }
    Copyright = values[0];
    Copyright->setText(QStringLiteral("版权所有 松果簿开发组"));
    Comments = values[1];
    Comments->setText(QStringLiteral("现金、银行日记帐"));
    Memory = values[2];
    WebAddress = values[3];
    EMailAddress = values[4];

    QFont link(QStringLiteral("Arial"));
    link.setPointSize(11);
    link.setUnderline(true);
    for (QLabel* l : {WebAddress, EMailAddress}) {
        l->setFont(link);
        l->setGeometry(l->x(), l->y() - 2, 180, 22);
        l->setCursor(Qt::PointingHandCursor);
        l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    }
    // The addresses are links, so that a click (or Enter) opens them.
    const QString web = Setting(QStringLiteral("About/Web")).toString();
    const QString mail = Setting(QStringLiteral("About/EMail")).toString();
    auto asLink = [](const QString& a) {
        return a.isEmpty() ? QString() : QStringLiteral("<a href=\"#\" style=\"color:#0000c0\">%1</a>").arg(a.toHtmlEscaped());
    };
    WebAddress->setText(asLink(web));
    EMailAddress->setText(asLink(mail));
    connect(WebAddress, &QLabel::linkActivated, this, [web] { OpenAddress(web); });
    connect(EMailAddress, &QLabel::linkActivated, this, [mail] { OpenAddress(QStringLiteral("mailto:") + mail); });

    // Where the books are: a path can be long and has no spaces to wrap at,
    // so it is a read-only text that wraps anywhere and copies out whole.
    label(QStringLiteral("帐簿"), left, y, 70);
    BookPlace = new QPlainTextEdit(panel);
    BookPlace->setGeometry(valueLeft - 4, y - 4, 184, 76);
    BookPlace->setReadOnly(true);
    BookPlace->setFrameStyle(QFrame::NoFrame);
    BookPlace->viewport()->setAutoFillBackground(false);
    BookPlace->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    BookPlace->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    BookPlace->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    BookPlace->setAccessibleName(QStringLiteral("帐簿"));

    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setGeometry(112, 336, 73, 33);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Memory->setText(MemoryLine(PhysicalMemoryBytes()));
    BookPlace->setPlainText(BookPlaceLine());
    CenterOnScreen(this);
}

void ShowStoneManAbout(QWidget* parent)
{
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("关于 石头人"));
    box.setIconPixmap(QPixmap(QStringLiteral(":/forms/songguobu.png")).scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    box.setText(QStringLiteral("<b>石头人</b>"));
    box.setInformativeText(QStringLiteral("松果簿 出纳日记帐，为小单位的出纳而作。"));
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}
