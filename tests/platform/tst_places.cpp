// Where the program keeps its books and settings: beside itself (portable)
// or, installed under a prefix, in the user's own folders; on fake layouts.

#include "platform/Desktop.h"
#include "platform/ProgramPlaces.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file under a folder with its contents, to see that nothing changed there.
QMap<QString, QByteArray> contents(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, read(path));
    }
    return files;
}

int mode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

const QByteArray kSettings = "; 松果簿的设置。\n[About]\nWeb=\n";
const QByteArray kBook = "SQLite format 3 (the delivered empty book)";

}  // namespace

class TestPlaces : public QObject {
    Q_OBJECT
private slots:
    void choice_data();
    void choice();
    void firstStartCopiesTheDeliveredFilesIntoTheUsersFolders();
    void laterStartsLeaveTheUsersBooksAndSettingsAlone();
    void withoutAHomeTheStartSaysWhy();
    void aTestsFolderIsUsedAsAPortableCopy();
};

void TestPlaces::choice_data()
{
    // Layout: files made under the temporary root; the program's folder; the
    // environment; then the places expected ("" where not installed), all
    // relative to the root.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("env");  // HOME, XDG_DATA_HOME, XDG_CONFIG_HOME
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("books");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("delivered");
    QTest::addColumn<QString>("helpers");

    const QStringList package = {"usr/bin/songguobu", "usr/share/songguobu/songguobu.ini", "usr/share/songguobu/songguobu.db",
                                 "usr/lib/songguobu/XlsCellReader"};
    QTest::newRow("installed, XDG folders set")
        << package << "usr/bin" << QStringList{"home/chuna", "data", "config"} << true << "data/songguobu/"
        << "config/songguobu/songguobu.ini"
        << "usr/share/songguobu/"
        << "usr/lib/songguobu/";
    QTest::newRow("installed, XDG defaults")
        << package << "usr/bin" << QStringList{"home/chuna", "", ""} << true << "home/chuna/.local/share/songguobu/"
        << "home/chuna/.config/songguobu/songguobu.ini"
        << "usr/share/songguobu/"
        << "usr/lib/songguobu/";
    // XDG variables holding a relative path are ignored, as freedesktop.org's base folder rules say.
    QTest::newRow("installed, relative XDG folders ignored")
        << package << "usr/bin" << QStringList{"home/chuna", "*relative/data", "*relative/config"} << true
        << "home/chuna/.local/share/songguobu/"
        << "home/chuna/.config/songguobu/songguobu.ini"
        << "usr/share/songguobu/"
        << "usr/lib/songguobu/";
    // Unpacked under another prefix (dpkg -x into a folder, /opt/...).
    QTest::newRow("installed under another prefix")
        << QStringList{"opt/sgb/bin/songguobu", "opt/sgb/share/songguobu/songguobu.ini"} << "opt/sgb/bin"
        << QStringList{"home/chuna", "", ""} << true << "home/chuna/.local/share/songguobu/"
        << "home/chuna/.config/songguobu/songguobu.ini"
        << "opt/sgb/share/songguobu/"
        << "opt/sgb/lib/songguobu/";
    // A book beside the program wins even where a package's files stand beside it.
    QTest::newRow("portable: a book beside the program")
        << (package + QStringList{"usr/bin/songguobu.db"}) << "usr/bin" << QStringList{"home/chuna", "data", "config"} << false
        << "usr/bin/"
        << "usr/bin/songguobu.ini"
        << "usr/bin/"
        << "usr/bin/";
    QTest::newRow("portable: a copied folder")
        << QStringList{"stick/松果簿/SongGuoBu", "stick/松果簿/songguobu.db", "stick/松果簿/songguobu.ini"} << "stick/松果簿"
        << QStringList{"home/chuna", "", ""} << false << "stick/松果簿/"
        << "stick/松果簿/songguobu.ini"
        << "stick/松果簿/"
        << "stick/松果簿/";
    // No book and no package: the folder as before, whose missing book the start refuses.
    QTest::newRow("portable: a build folder without its book")
        << QStringList{"build/bin/SongGuoBu"} << "build/bin" << QStringList{"home/chuna", "", ""} << false << "build/bin/"
        << "build/bin/songguobu.ini"
        << "build/bin/"
        << "build/bin/";
    // Delivered files beside a folder that is no bin are not a package's.
    QTest::newRow("portable: share beside a folder not named bin")
        << QStringList{"tools/songguobu", "share/songguobu/songguobu.ini"} << "tools" << QStringList{"home/chuna", "", ""} << false
        << "tools/"
        << "tools/songguobu.ini"
        << "tools/"
        << "tools/";
}

void TestPlaces::choice()
{
    QFETCH(QStringList, files);
    QFETCH(QString, program);
    QFETCH(QStringList, env);
    QTemporaryDir root;
    const QString r = root.path() + '/';
    for (const QString& f : files)
        write(r + f, "x");
    // A leading * keeps a path relative; the others are under the root.
    auto place = [&](const QString& p) { return p.isEmpty() ? p : p.startsWith('*') ? p.mid(1) : r + p; };
    const ProgramPlaces p = ChoosePlaces(r + program, {place(env[0]), place(env[1]), place(env[2])});
    QTEST(p.installed, "installed");
    QFETCH(QString, books);
    QFETCH(QString, settings);
    QFETCH(QString, delivered);
    QFETCH(QString, helpers);
    QCOMPARE(p.books, r + books);
    QCOMPARE(p.settings, r + settings);
    QCOMPARE(p.delivered, r + delivered);
    QCOMPARE(p.helpers, r + helpers);
}

namespace {
// A package unpacked under root/usr and a user with a home of her own.
struct FakeInstall {
    QTemporaryDir root;
    QString r = root.path() + '/';
    FakeInstall()
    {
        write(r + "usr/bin/songguobu", "program");
        write(r + "usr/share/songguobu/songguobu.ini", kSettings);
        write(r + "usr/share/songguobu/songguobu.db", kBook);
        write(r + "usr/share/songguobu/松果簿.html", "<html>");
        QDir().mkpath(r + "home/chuna");
    }
    ProgramPlaces places() const { return ChoosePlaces(r + "usr/bin", {r + "home/chuna", {}, {}}); }
};
}  // namespace

void TestPlaces::firstStartCopiesTheDeliveredFilesIntoTheUsersFolders()
{
    FakeInstall fake;
    const auto before = contents(fake.r + "usr");
    const ProgramPlaces places = fake.places();
    QString why;
    QVERIFY2(PreparePlaces(places, &why), qPrintable(why));

    const QString data = fake.r + "home/chuna/.local/share/songguobu/";
    const QString config = fake.r + "home/chuna/.config/songguobu/";
    QCOMPARE(places.books, data);
    // The settings with their Chinese comments, byte for byte, and the empty book.
    QCOMPARE(read(config + "songguobu.ini"), kSettings);
    QCOMPARE(read(data + "songguobu.db"), kBook);
    // Open to the user alone: her books are nobody else's business.
    QCOMPARE(mode(data + "songguobu.db"), 0600);
    QCOMPARE(mode(config + "songguobu.ini"), 0600);
    for (const QString& folder : {data, config, fake.r + "home/chuna/.local", fake.r + "home/chuna/.config"})
        QCOMPARE(mode(folder), 0700);
    // Only the two files: no copy under a passing name is left behind.
    QCOMPARE(QDir(data).entryList(QDir::Files | QDir::Hidden), QStringList{"songguobu.db"});
    QCOMPARE(QDir(config).entryList(QDir::Files | QDir::Hidden), QStringList{"songguobu.ini"});
    // Nothing under the package's prefix changed.
    QCOMPARE(contents(fake.r + "usr"), before);
}

void TestPlaces::laterStartsLeaveTheUsersBooksAndSettingsAlone()
{
    FakeInstall fake;
    const ProgramPlaces places = fake.places();
    QString why;
    QVERIFY2(PreparePlaces(places, &why), qPrintable(why));
    write(places.books + "songguobu.db", "SQLite format 3 the cashier's own books");
    write(places.settings, "; 改过的设置\n[About]\nWeb=www.example.com\n");
    const auto mine = contents(fake.r + "home");
    // An update of the package delivers another empty book and new settings.
    write(fake.r + "usr/share/songguobu/songguobu.db", "SQLite format 3 a newer empty book");
    write(fake.r + "usr/share/songguobu/songguobu.ini", "; new delivered settings\n");
    QVERIFY2(PreparePlaces(places, &why), qPrintable(why));
    QCOMPARE(contents(fake.r + "home"), mine);

    // Settings kept, the book moved away (restoring by hand): an empty book
    // is delivered again, and the settings stay hers.
    QVERIFY(QFile::rename(places.books + "songguobu.db", fake.r + "home/chuna/kept.db"));
    QVERIFY2(PreparePlaces(places, &why), qPrintable(why));
    QCOMPARE(read(places.books + "songguobu.db"), QByteArray("SQLite format 3 a newer empty book"));
    QCOMPARE(read(places.settings), QByteArray("; 改过的设置\n[About]\nWeb=www.example.com\n"));
}

void TestPlaces::withoutAHomeTheStartSaysWhy()
{
    FakeInstall fake;
    QString why;
    const ProgramPlaces homeless = ChoosePlaces(fake.r + "usr/bin", {});
    QVERIFY(homeless.installed);
    QVERIFY(!PreparePlaces(homeless, &why));
    QVERIFY2(why.contains("主文件夹"), qPrintable(why));

    // A home the user cannot write into.
    if (::geteuid() == 0)
        QSKIP("root writes into any folder");
    QFile::setPermissions(fake.r + "home/chuna", QFile::ReadOwner | QFile::ExeOwner);
    why.clear();
    QVERIFY(!PreparePlaces(fake.places(), &why));
    QVERIFY2(why.contains(".local"), qPrintable(why));
    QFile::setPermissions(fake.r + "home/chuna", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestPlaces::aTestsFolderIsUsedAsAPortableCopy()
{
    QTemporaryDir folder;
    SetProgramFolder(folder.path());
    QCOMPARE(Places().installed, false);
    QCOMPARE(Places().books, folder.path() + '/');
    QCOMPARE(Places().settings, folder.path() + "/songguobu.ini");
    write(folder.path() + "/songguobu.ini", "[About]\nWeb=www.songguo.example\n");
    QCOMPARE(Setting("About/Web").toString(), QStringLiteral("www.songguo.example"));
    QString why;
    QVERIFY(PreparePlaces(Places(), &why));  // nothing to make
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"songguobu.ini"});
    SetProgramFolder(QString());
}

QTEST_GUILESS_MAIN(TestPlaces)
#include "tst_places.moc"
