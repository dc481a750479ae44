#include "Person.h"

#include "platform/MsgBox.h"

#include <QDialog>

Person::Person()
{
    SetShowModalHandler([this](QDialog* d) {
        shown << d->objectName();
        titles << d->windowTitle();
        if (!steps.isEmpty())
            steps.takeFirst()(d);
        return d->result();
    });
    SetInputQueryHandler([this](const QString&, const QString&, QString& value, bool masked) {
        ++prompts;
        allMasked = allMasked && masked;
        const QString typed = gateAnswers.isEmpty() ? QStringLiteral("<cancel>") : gateAnswers.takeFirst();
        if (typed == QLatin1String("<cancel>"))
            return false;
        value = typed;
        return true;
    });
    SetPreviewHandler([this](Report& report) {
        ++previews;
        if (!pdf.isEmpty())
            printed << PrintToPdf(report, pdf);
        return 0;
    });
}

Person::~Person()
{
    SetShowModalHandler({});
    SetInputQueryHandler({});
    SetPreviewHandler({});
}

const QList<PrintedPage>& Person::pages() const
{
    static const QList<PrintedPage> none;
    return printed.isEmpty() ? none : printed.last();
}
