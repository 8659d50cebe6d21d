/*
 * Closes a socket's sending direction while its receiving direction stays usable.
 */
#include "socket_half_close.h"

#include <sys/socket.h>

namespace testlib {

bool shutDownSending(qintptr descriptor)
{
    return ::shutdown(static_cast<int>(descriptor), SHUT_WR) == 0;
}

} // namespace testlib
