#include "ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace orv::os {

bool lowerCurrentThreadPriority()
{
    // On Linux the nice value belongs to the thread named by its id.
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19) == 0;
}

} // namespace orv::os
