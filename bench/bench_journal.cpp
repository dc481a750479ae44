// Times what a cashier's keystrokes cost in the journal, driving the
// program's own windows: the month reload, opening the entry editor, saving
// an entry, deleting an entry with renumbering, inserting an entry. Run it on
// a small and on a large book (see run.sh) and compare the medians.
//
//   bench_journal <folder> [repetitions]     timings on <folder>/songguobu.db
//   bench_journal <folder> --memory          peak memory with a month shown

#include "journal/DoZhangCe.h"
#include "journal/DoZhangCeCha.h"
#include "journal/DoZhangCeDo.h"
#include "platform/Dataset.h"
#include "platform/Desktop.h"
#include "platform/EditX.h"
#include "platform/MsgBox.h"
#include "core/Data_base.h"
#include "core/Global.h"
#include "shell/Startup.h"

#include <QDateEdit>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void report(const char* what, const std::vector<double>& ms)
{
    std::printf("%-22s median %8.3f ms  (n=%zu, min %.3f, max %.3f)\n", what, median(ms), ms.size(),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()));
}

long peakKilobytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Puts the cursor on the month's first payment: deleting it never makes a
// balance negative, and every voucher after it is renumbered.
bool selectFirstPayment()
{
    Dataset& view = *DataModule1->ZhangCe;
    for (int i = 0; i < view.recordCount(); ++i)
        if (view.valueAt(i, 5).toDouble() > 0) {
            view.moveTo(i);
            return true;
        }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_journal <folder> [repetitions | --memory]\n");
        return 2;
    }
    SetProgramFolder(QString::fromLocal8Bit(argv[1]));
    const bool memory = argc > 2 && QByteArray(argv[2]) == "--memory";
    const int reps = argc > 2 && !memory ? QByteArray(argv[2]).toInt() : 21;

    SetMessageBoxHandler([](const QString& text, const QString&, int flags) {
        if ((flags & MB_YESNO) != MB_YESNO)
            std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return int(IDYES);
    });
    SetBeepHandler([] {});
    if (!TDataModule1::Create())
        return 1;
    St.Operator = QStringLiteral("石头人");
    St.UnitName = QStringLiteral("单位01");
    St.StartDate = QDate(2024, 6, 30);
    SetOperationDate(QDate(2024, 6, 15));
    CreateDialogs(nullptr);
    auto* journal = new TForm10;
    journal->show();  // loads the tabs and shows the month of 工行
    auto count = [](const char* sql) {
        Dataset& q = *DataModule1->Other1;
        q.setSql(QString::fromUtf8(sql));
        q.open();
        const qint64 n = q.value(0).toLongLong();
        q.close();
        return n;
    };
    std::printf("%s: %lld journal rows; 单位01/工行 has %lld, its month shows %d\n", argv[1],
                count("select count(*) from 日记帐"),
                count("select count(*) from 日记帐 where 单位名称 = '单位01' and 科目名称 = '工行'"),
                DataModule1->ZhangCe->recordCount());
    if (memory) {
        std::printf("peak memory: %ld KB\n", peakKilobytes());
        return 0;
    }

    QElapsedTimer t;
    auto ms = [&t] { return t.nsecsElapsed() / 1e6; };
    std::vector<double> reload, open, save, remove, insert;

    for (int i = 0; i < reps; ++i) {
        t.start();
        journal->TabControl1Change();
        reload.push_back(ms());
    }

    SetShowModalHandler([](QDialog*) { return 0; });
    for (int i = 0; i < reps; ++i) {
        t.start();
        Form12->OpenForAdd();
        open.push_back(ms());
    }

    // Continuous add mode: one opening, one entry after another.
    SetShowModalHandler([&](QDialog*) {
        for (int i = 0; i < reps; ++i) {
            Form12->Edit1->setText(QStringLiteral("收到现金"));
            Form12->Edit2->setText(QStringLiteral("100.00"));
            t.start();
            Form12->Button1Click();
            save.push_back(ms());
        }
        return 0;
    });
    Form12->OpenForAdd();

    for (int i = 0; i < reps && selectFirstPayment(); ++i) {
        t.start();
        journal->Button1Click(QStringLiteral("删除"));
        remove.push_back(ms());
    }

    SetShowModalHandler([&](QDialog*) {
        Form13->Edit1->setText(QStringLiteral("1"));
        Form13->Edit2->setText(QStringLiteral("补记收款"));
        Form13->Edit3->setText(QStringLiteral("50.00"));
        Form13->DateTimePicker1->setDate(St.OperationDate);
        t.start();
        Form13->Button1Click();
        insert.push_back(ms());
        return 0;
    });
    for (int i = 0; i < reps; ++i)
        Form13->Open();
    SetShowModalHandler({});

    report("month reload", reload);
    report("open entry editor", open);
    report("save an entry", save);
    report("delete + renumber", remove);
    report("insert + renumber", insert);
    std::printf("peak memory: %ld KB\n", peakKilobytes());
    delete journal;
    return 0;
}
