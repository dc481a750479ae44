#include "OperatorEditor.h"

#include "Operators.h"
#include "core/Announcements.h"
#include "core/DataModule.h"
#include "core/ProgramState.h"
#include "core/Password.h"
#include "core/Queries.h"
#include "platform/Dataset.h"
#include "platform/EditX.h"
#include "platform/Guard.h"
#include "platform/MsgBox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

namespace {
// The modules of the first group box; the others stand in the second.
const int kFirstGroup = 5;
}  // namespace

QString FirstOperatorQuestion()
{
    return QStringLiteral("这是第一个操作员。新增以后：\n"
                          "1．所有打开的窗口都将关闭；\n"
                          "2．从此启动程序和打开模块都要先登录（注销）；\n"
                          "3．“设置密码”中勾选的模块，每次打开前都要输入密码。\n"
                          "是否新增？");
}

// Outer window 404 × 473.
OperatorEditor::OperatorEditor(QWidget* parent) : RowEditor(parent, QStringLiteral("Form23"), QStringLiteral("新增"), {396, 440})
{
    nameEdit = addField(QStringLiteral("操作员"), 16, {88, 16, 193, 23}, 1, EditX::Text, 20);
    passwordEdit = addField(QStringLiteral("密码"), 16, {88, 48, 193, 23}, 2, EditX::Text, 20);
    confirmEdit = addField(QStringLiteral("密码确认"), 16, {88, 80, 193, 23}, 3, EditX::Text, 20);
    MaskPassword(passwordEdit);
    MaskPassword(confirmEdit);
    setFirstField(nameEdit);

    // Modules 1 to 5 and 6 on side by side; password flags above, use flags below.
    const QVector<ModuleRights>& modules = Modules();
    flagBoxes.resize(2 * modules.size());
    auto group = [this, &modules](const QString& title, const QPoint& at, int firstModule, int lastModule, int flag) {
        auto* g = new QGroupBox(title, this);
        g->setGeometry(at.x(), at.y(), 129, 145);
        for (int k = firstModule; k <= lastModule; ++k) {
            const int n = 2 * k - 1 + flag;  // CheckBox n
            auto* box = new QCheckBox(modules[k - 1].caption, g);
            box->setObjectName(QStringLiteral("CheckBox%1").arg(n));
            box->setGeometry(8, 24 + 24 * (k - firstModule), 113, 20);
            flagBoxes[n - 1] = box;
        }
        return g;
    };
    const int last = int(modules.size());
    passwordGroup = group(QStringLiteral("设置密码"), {16, 120}, 1, kFirstGroup, 0);
    passwordGroup2 = group(QStringLiteral("设置密码"), {152, 120}, kFirstGroup + 1, last, 0);
    useGroup = group(QStringLiteral("设置使用"), {16, 280}, 1, kFirstGroup, 1);
    useGroup2 = group(QStringLiteral("设置使用"), {152, 280}, kFirstGroup + 1, last, 1);
    allPasswordsButton = new QPushButton(QStringLiteral("全选"), passwordGroup2);
    allPasswordsButton->setGeometry(64, 112, 57, 25);
    allUsesButton = new QPushButton(QStringLiteral("全选"), useGroup2);
    allUsesButton->setGeometry(64, 112, 57, 25);

    okButton = addButton(QStringLiteral("确定"), {296, 16, 81, 33}, true);
    cancelButton = addButton(QStringLiteral("取消"), {296, 72, 81, 33});
    connect(okButton, &QPushButton::clicked, this, guardedSave([this] { confirm(); }));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(allPasswordsButton, &QPushButton::clicked, this, &OperatorEditor::tickAllPasswords);
    connect(allUsesButton, &QPushButton::clicked, this, &OperatorEditor::tickAllUses);
}

void OperatorEditor::Clear()
{
    for (EditX* e : {nameEdit, passwordEdit, confirmEdit})
        e->clear();
    for (QCheckBox* box : flagBoxes)
        box->setChecked(true);
}

void OperatorEditor::openNew()
{
    Clear();
    openFor(-1);
}

void OperatorEditor::openChange(qint64 rowId)
{
    const std::optional<QVariantMap> row = RowOf(QStringLiteral("密码管理"), rowId);
    if (!row)
        throw DbError(QStringLiteral("要更改的操作员已不存在"));
    Clear();
    m_oldName = row->value(QStringLiteral("操作员")).toString();
    nameEdit->setText(m_oldName);
    for (const QString& column : FlagColumns())
        flagBox(column)->setChecked(row->value(column).toBool());
    openFor(rowId);
}

// FlagColumns() runs in the boxes' order: module k's password flag in box 2k-1, its use flag in box 2k.
QCheckBox* OperatorEditor::flagBox(const QString& column) const
{
    const int n = FlagColumns().indexOf(column);
    Q_ASSERT(n >= 0);
    return flagBoxes[n];
}

void OperatorEditor::tickAllPasswords()
{
    for (int n = 1; n <= flagBoxes.size(); n += 2)
        flagBoxes[n - 1]->setChecked(true);
}

void OperatorEditor::tickAllUses()
{
    for (int n = 2; n <= flagBoxes.size(); n += 2)
        flagBoxes[n - 1]->setChecked(true);
}

bool OperatorEditor::refuse(const QString& message)
{
    Beep();
    MessageBox(message, windowTitle(), MB_ICONEXCLAMATION);
    focusFirstField();
    return true;
}

void OperatorEditor::confirm()
{
    const QString name = nameEdit->text();
    if (OperatorNameEmpty(name)) {
        refuse(QStringLiteral("操作员不能为空，请重新输入！"));
        return;
    }
    const qint64 self = rowId();
    if (OperatorNameTaken(name, self)) {
        refuse(QStringLiteral("操作员名称已存在，请重新输入！"));
        return;
    }
    if (passwordEdit->text() != confirmEdit->text()) {
        refuse(QStringLiteral("密码确认错误！请重输！"));
        return;
    }
    if (!LeavesAManager(self, flagBox(QStringLiteral("密码管理使用"))->isChecked())) {
        refuse(QStringLiteral("至少要保留一个可以使用密码管理的操作员！"));
        return;
    }
    if (adding())
        add(name);
    else
        change(name);
}

// The name, the flags and, when one was typed, the password in its stored form.
QVariantMap OperatorEditor::typedRow(const QString& name) const
{
    QVariantMap row{{QStringLiteral("操作员"), name}};
    if (adding() || !passwordEdit->text().isEmpty())
        row.insert(QStringLiteral("密码"), HashPassword(passwordEdit->text()));
    for (const QString& column : FlagColumns())
        row.insert(column, flagBox(column)->isChecked() ? 1 : 0);
    return row;
}

void OperatorEditor::setRow(Dataset& rows, const QString& name)
{
    const QVariantMap row = typedRow(name);
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        rows.setValue(it.key(), it.value());
}

// The editor stays open for the next operator.
void OperatorEditor::add(const QString& name)
{
    // The first operator changes how the program is used: the cashier hears
    // how before anything is written, and may decline. The books are asked,
    // not the list: another cashier may have added one meanwhile.
    const bool first = ScalarOf(QStringLiteral("select count(*) from 密码管理"), {}).toInt() == 0;
    if (first && MessageBox(FirstOperatorQuestion(), windowTitle(), MB_YESNO | MB_ICONQUESTION) != IDYES) {
        focusFirstField();
        return;
    }
    Dataset& rows = *DataModule1->SetPassword;
    {
        BooksWrite write({{QStringLiteral("密码管理")}, QString(), {}, {}, {}});
        rows.append();
        setRow(rows, name);
        rows.post();
        write.notice().rows << rows.bookmark().rowid;
        write.commit();
    }
    emit saved(rows.bookmark().rowid);
    // The first operator ends the program without operators: from now on each module asks for a sign-in.
    FollowCurrentRights();
    Clear();
    focusFirstField();
}

void OperatorEditor::change(const QString& name)
{
    const QString oldName = m_oldName;
    {
        BooksWrite write({{QStringLiteral("密码管理")}, QString(), {}, {}, {rowId()}});
        const QVariantMap row = typedRow(name);
        QStringList columns;
        QVariantList values;
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            columns << it.key() + QStringLiteral(" = ?");
            values << it.value();
        }
        QSqlQuery q = RunQuery(QStringLiteral("update 密码管理 set %1 where rowid = ?").arg(columns.join(QStringLiteral(", "))),
                               values << rowId());
        if (q.numRowsAffected() != 1)
            throw DbError(QStringLiteral("要更改的操作员已不存在"));
        write.commit();
    }
    // Whoever works under this name goes on under the new one.
    if (oldName == St.Operator && name != oldName) {
        St.Operator = name;
        ShowOperatorInFrame();
    }
    // His rights as saved hold at once, not from his next sign-in.
    FollowCurrentRights();
    emit saved(rowId());
    accept();
}

void OperatorEditor::closed()
{
    passwordEdit->clear();
    confirmEdit->clear();
}
