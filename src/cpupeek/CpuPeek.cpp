#include "CpuPeekWindow.h"

#include <QApplication>
#include <QFont>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("CpuPeek"));

    // The box asks for 宋体; on this system the classic Song face is AR PL
    // UMing, with Noto Serif CJK as a second choice.
    const QStringList song{QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC")};
    QFont::insertSubstitutions(QStringLiteral("宋体"), song);
    QFont::insertSubstitutions(QStringLiteral("SimSun"), song);

    CpuPeekWindow form;
    form.show();
    return app.exec();
}
