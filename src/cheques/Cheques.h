#pragma once
// The rules of the cheque register: the six statuses with what their tab
// offers, the moves between statuses, numbering within a unit, the payer
// directory (支票) and the search by one column.
//
// Received cheques go 未到帐 → 已到帐 or 退票; the organisation's own go
// 自开票 → 已出票 or 作废. Each move leads within its own group of three.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

class Dataset;

// ------------------------------------------------------------ statuses

struct ChequeStatus {
    QString caption;    // the tab's caption and the value stored in 分类
    QString leftMove;   // captions of the two move buttons on its tab
    QString rightMove;
    bool posting;       // whether the tab offers "入帐"
};

constexpr int kChequeStatusCount = 6;
// The statuses in tab order: 未到帐, 已到帐, 退票, 自开票, 已出票, 作废.
const ChequeStatus& ChequeStatusAt(int tab);
QStringList ChequeStatusCaptions();
extern const QString kNotCredited;  // "未到帐", the tab ordered by 收票日期

// Where a move button takes the cheque: its new 分类, and whether its
// 处理日期 becomes the operation date (otherwise it is emptied).
struct ChequeMove {
    QString status;
    bool dated;
};
// The move of a button caption ("过渡已到帐" …); none for another caption.
std::optional<ChequeMove> MoveFor(const QString& buttonCaption);

// 处理日期 of a cheque saved in the editor on a tab: empty (NULL) on
// 未到帐, the operation date on every other tab.
QVariant HandlingDateOnSave(const QString& status, const QDate& operationDate);

// Loads the cheques of one status into rows (every unit's), newest first:
// by 收票日期 on 未到帐, by 处理日期 on the other tabs.
void LoadChequeTab(Dataset& rows, const QString& status);

// A cheque as the editor keys it; texts never null.
struct ChequeRow {
    int number = 0;  // 编号
    QString status;  // 分类
    QString summary;
    qint64 amountCents = 0;  // 金额, whole cents
    QString payeeAccount, payeeUnit, payeeBank, remark;  // 票据帐号, 票据单位, 票据行, 备注
};
// Cheque `rowId` as stored; nothing when there is no such cheque.
std::optional<ChequeRow> ReadChequeRow(qint64 rowId);

// Writes `cheque` into the register: a new row of `unit` when rowId < 0 (its
// status with it, and its number, or the unit's next when another cashier
// stored that number meanwhile), else over cheque rowId (DbError when it is
// gone). 收票日期 becomes the operation date, 处理日期 as HandlingDateOnSave
// gives it. Returns the row's id.
qint64 WriteCheque(qint64 rowId, const ChequeRow& cheque, const QString& unit, const QDate& operationDate);

// ------------------------------------------------------------ numbering

// The unit's largest cheque number + 1; 1 for a unit without cheques.
int NextChequeNumber(const QString& unit);

// An amount as the money field takes it back: "100", "12.5", "0.05"; empty for NULL.
QString AmountText(const QVariant& stored);

// ------------------------------------------------------------ payer directory

struct Payer {
    QString name;  // 名称
    QString bank;  // 开户银行
};
// The name and bank first typed with this account number; none when the
// directory does not hold it. An empty account number is nobody's.
std::optional<Payer> LookUpPayer(const QString& account);
// Remembers the name and bank of an account number the directory does not
// hold yet; a known number keeps what it has, and an empty one is not kept.
// True when a row was added. A refused row throws, with the directory as
// the books hold it.
bool RememberPayer(const QString& account, const QString& name, const QString& bank);

// ------------------------------------------------------------ search

// The columns the search offers, in the order of its list:
// 金额, 摘要, 票据单位, 票据帐号.
QStringList SearchColumnCaptions();
// The amount the person typed for a search by 金额: a plain decimal
// ("100", "100.00", "-5", ".5"); none for anything else.
std::optional<double> SearchAmount(const QString& typed);
// Loads into rows every cheque (of all units and statuses) whose column,
// chosen by its place in the list, holds exactly the value: 金额 as a
// number, the others as the whole text. A place outside the list, or an
// amount that is not a number, finds nothing.
void LoadChequeSearch(Dataset& rows, int columnPlace, const QString& value);
// The statement that gives the search grid its columns and no rows.
void LoadEmptyChequeSearch(Dataset& rows);

// Designed widths of the nine visible columns of the register and the
// search, used where 网格 has none.
extern const QVector<int> kChequeColumnWidths;
