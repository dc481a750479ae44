// Writes the delivered, empty songguobu.db beside the program at build time.
// An existing file is left as it is: it may hold somebody's books.
#include "CreateDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: makedb schema.sql songguobu.db\n");
        return 2;
    }
    const QString schema = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    if (QFile::exists(target))
        return 0;
    QString error;
    if (!CreateDatabase(target, schema, &error)) {
        std::fprintf(stderr, "makedb: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
