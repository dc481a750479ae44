#pragma once
// The data module: the one connection to the books and every dataset the
// windows use, and the column-width store.

#include "core/BookFile.h"
#include "platform/Dataset.h"

#include <QObject>
#include <functional>
#include <optional>

class QSqlDatabase;

// The Access-style connection string, for a configuration that reaches the
// books through the ODBC driver. folder ends with a path separator.
QString ConnectionString(const QString& folder, const QString& password);
// The password of that Access file: the setting Database/Password, or the
// program's built-in one when the settings carry none (the delivered
// settings do not, so that no file a cashier edits shows it).
QString DatabasePassword();

// The error box of a database refusal (title "松果簿", flags 16): a short
// Chinese explanation, then the database's own text.
void ShowDatabaseError(const QString& text);

// A write command's first step: when the books can only be viewed it beeps,
// says so (flags 48, titled caption) and answers true; nothing is written.
bool RefuseWrite(const QString& caption);

class TDataModule1 : public QObject {
    Q_OBJECT
public:
    // Connects and opens the datasets. On any failure it shows
    // "连接数据库失败！" once, with the reason in Chinese, and returns
    // nullptr; the program then ends. Books that cannot be written, or that
    // are damaged, open for viewing only, after one notice.
    static TDataModule1* Create(QObject* parent = nullptr);
    // Runs once the books are open and checked, before the program writes
    // anything to them (an upgrade, the journal mode): the program's start
    // sets the daily backup here. Not run for books that are only viewed.
    static std::function<void(const QSqlDatabase& db, const QString& path)> BeforeFirstWrite;
    ~TDataModule1() override;

    QString ADOC;  // the connection's name
    QString BookPath;  // the SQLite file of the books
    bool ReadOnly = false;  // the books are only viewed: read-only, or damaged
    bool Damaged = false;   // SQLite found the books damaged

    // Damage found while working: from now on the books are only viewed and
    // the connection refuses every change. Shows the notice once; false when
    // the books were already known to be damaged.
    bool MarkDamaged(const QString& finding);

    Dataset* Grid;                // 网格
    Dataset* ZhiPiao;             // 支票, the payer directory
    Dataset* SetDanWei;           // 单位设置
    Dataset* SetFenLei;           // 凭证分类
    Dataset* SetJieShuan;         // 结算方式
    Dataset* SetPassword;         // 密码管理
    Dataset* ZhangCe;             // journal rows of the shown month
    Dataset* ZhangCeTiaoJieBiao;  // reconciliation items
    Dataset* SetZhiPiao;          // cheque register rows
    Dataset* ZhangCeC;            // work query: the unit's accounts, sums, look-ups
    Dataset* SqlUpdate;           // update and delete statements
    Dataset* Other1;              // work query; the cheque search result
    Dataset* Other2;              // work query
    Dataset* Print1;              // rows handed to reports

    // The stored width of a list column; no value when 网格 has no such row
    // or its Size is empty (the window then keeps its designed width).
    std::optional<int> GetColumnWidth(const QString& name, int numbers) const;
    // Stores a width; a key without a row stores nothing.
    void SaveColumnWidth(const QString& name, int numbers, int size);

signals:
    void booksDamaged();

private:
    explicit TDataModule1(QObject* parent);
    void connectAndOpen();
    // Signs in to the server again after the connection broke; throws
    // DbError with the reason while the server does not answer.
    void restoreServerConnection();
};

extern TDataModule1* DataModule1;
