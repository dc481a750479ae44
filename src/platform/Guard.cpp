#include "Guard.h"

#include "Dataset.h"
#include "MsgBox.h"

namespace {
ErrorReporter g_reporter;

void reportNow(const std::exception& error)
{
    if (g_reporter)
        g_reporter(error);
    else
        MessageBox(QString::fromUtf8(error.what()), QStringLiteral("松果簿"), MB_ICONERROR);
}
}  // namespace

void SetErrorReporter(ErrorReporter reporter) { g_reporter = std::move(reporter); }

void ReportError(const std::exception& error)
{
    if (const auto* db = dynamic_cast<const DbError*>(&error); db && db->reported())
        return;
    reportNow(error);
}

bool Guarded(const std::function<void()>& handler, const std::function<void()>& recover)
{
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        ReportError(e);
    }
    if (recover) {
        try {
            recover();
        } catch (const std::exception& e) {
            ReportError(e);
        }
    }
    return false;
}
