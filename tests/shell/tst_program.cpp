// Starts the built SongGuoBu on a delivered database, on a virtual X display,
// and looks at what comes up: the main window, and a second copy refused.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

QString run(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Window ids of a process, polled until there are at least `count`. The
// limit is generous: a first start on a cold machine loads a lot from disk.
QStringList windowsOf(qint64 pid, int count, const QProcessEnvironment& env)
{
    QElapsedTimer t;
    t.start();
    QStringList ids;
    while (t.elapsed() < 60000) {
        ids = run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)}, env)
                  .split('\n', Qt::SkipEmptyParts);
        if (ids.size() >= count)
            break;
        QThread::msleep(200);
    }
    return ids;
}

// What a program that shows no window has said, for the failure message.
QByteArray why(QProcess& p)
{
    QByteArray text = "no visible window of the program; ";
    text += p.state() == QProcess::Running ? "it is still running" : "it ended with code " + QByteArray::number(p.exitCode());
    return text + "; it said: " + p.readAllStandardError().left(2000);
}

}  // namespace

class TestProgram : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void mainWindowComesUpAndASecondCopyIsRefused();

private:
    QProcess m_xvfb;
    QProcessEnvironment m_env;
    QTemporaryDir m_home;
};

void TestProgram::initTestCase()
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("needs Xvfb and xdotool");
    // Xvfb picks a display nobody holds and names it only once it accepts
    // connections: a number of our own choosing may belong to another server,
    // or to the lock and socket a killed one left behind.
    m_xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    QVERIFY(m_xvfb.waitForStarted());
    QByteArray display;
    QElapsedTimer t;
    t.start();
    while (!display.endsWith('\n') && m_xvfb.state() == QProcess::Running && t.elapsed() < 60000) {
        m_xvfb.waitForReadyRead(1000);
        display += m_xvfb.readAllStandardOutput();
    }
    QVERIFY2(display.endsWith('\n'), "Xvfb did not start: " + m_xvfb.readAllStandardError().right(2000));
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert("DISPLAY", ":" + QString::fromLatin1(display.trimmed()));
    m_env.remove("QT_QPA_PLATFORM");
    QDir(m_home.path()).mkdir("runtime");
    QFile::setPermissions(m_home.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_env.insert("XDG_RUNTIME_DIR", m_home.path() + "/runtime");
}

void TestProgram::cleanupTestCase()
{
    // Asked to end, Xvfb removes its lock and socket; killed, it would leave them.
    m_xvfb.terminate();
    if (!m_xvfb.waitForFinished(10000)) {
        m_xvfb.kill();
        m_xvfb.waitForFinished();
    }
}

void TestProgram::mainWindowComesUpAndASecondCopyIsRefused()
{
    // A program folder whose path holds Chinese characters and a blank.
    const QString folder = m_home.path() + "/出纳 松果簿/";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(SGB_BIN_DIR "/SongGuoBu", folder + "SongGuoBu"));
    QVERIFY(QFile::copy(SGB_BIN_DIR "/songguobu.db", folder + "songguobu.db"));
    QFile::setPermissions(folder + "songguobu.db", QFile::ReadOwner | QFile::WriteOwner);

    QProcess first;
    first.setProcessEnvironment(m_env);
    first.start(folder + "SongGuoBu");
    QVERIFY(first.waitForStarted());
    const QStringList mainWindows = windowsOf(first.processId(), 1, m_env);
    QVERIFY2(mainWindows.size() == 1, why(first));
    QCOMPARE(run("xdotool", {"getwindowname", mainWindows[0]}, m_env), QStringLiteral("松果簿"));
    // The frame fills the screen; a message box (such as a failed connection) would not.
    const QString geometry = run("xdotool", {"getwindowgeometry", mainWindows[0]}, m_env);
    QVERIFY2(geometry.contains("Geometry: 1280x"), qPrintable(geometry));
    // The first start of the day copied the books before it wrote to them.
    const QStringList daily = QDir(folder + "备份").entryList({"松果簿自动备份-*"}, QDir::Files);
    QVERIFY2(daily.size() == 1 && daily[0].endsWith(".db"), qPrintable(daily.join(',')));

    // The second copy shows its refusal and ends once it is acknowledged.
    QProcess second;
    second.setProcessEnvironment(m_env);
    second.start(folder + "SongGuoBu");
    QVERIFY(second.waitForStarted());
    const QStringList refusal = windowsOf(second.processId(), 1, m_env);
    QVERIFY2(refusal.size() == 1, why(second));
    QCOMPARE(run("xdotool", {"getwindowname", refusal[0]}, m_env), QStringLiteral("松果簿"));
    run("xdotool", {"windowfocus", "--sync", refusal[0]}, m_env);
    run("xdotool", {"key", "--window", refusal[0], "Return"}, m_env);
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 1);

    QCOMPARE(first.state(), QProcess::Running);  // the first copy is unaffected
    first.terminate();
    QVERIFY(first.waitForFinished(10000));
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
