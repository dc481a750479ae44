#include "shell/Startup.h"

int main(int argc, char** argv)
{
    Application app(argc, argv);
    const int code = StartUp() ? app.exec() : 1;
    ShutDown();
    return code;
}
