#include "file_size_limit.h"

#include <csignal>
#include <pthread.h>
#include <sys/resource.h>

namespace testlib {

// Past the limit the kernel sends SIGXFSZ, which ends the process unless it
// is ignored; ignored, the write fails with EFBIG.
FileSizeLimit::FileSizeLimit(long long bytes)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    savedLimit[0] = limit.rlim_cur;
    savedLimit[1] = limit.rlim_max;
    savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    const rlimit limit{static_cast<rlim_t>(savedLimit[0]), static_cast<rlim_t>(savedLimit[1])};
    if (ok)
        setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, savedHandler);
}

bool fileSizeSignalAtDefault()
{
    struct sigaction action {};
    sigset_t blocked;
    return ::sigaction(SIGXFSZ, nullptr, &action) == 0 && action.sa_handler == SIG_DFL
        && ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) == 0 && !::sigismember(&blocked, SIGXFSZ);
}

} // namespace testlib
