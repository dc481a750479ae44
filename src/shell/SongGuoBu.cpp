#include "server_books/BookCopy.h"
#include "shell/Startup.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // A tool run from a terminal, without the program's windows.
    if (argc > 1 && qstrcmp(argv[1], "--copy-book") == 0) {
        QCoreApplication tool(argc, argv);
        return CopyBookCommand(tool.arguments().mid(2));
    }
    Application app(argc, argv);
    const int code = StartUp() ? app.exec() : 1;
    ShutDown();
    return code;
}
