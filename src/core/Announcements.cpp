#include "core/Announcements.h"

Announcements& Announce()
{
    static Announcements announcements;
    return announcements;
}
