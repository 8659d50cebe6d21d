/*
 * Closes a socket's sending direction through Winsock, whose SOCKET is pointer-sized.
 */
#include "socket_half_close.h"

#include <winsock2.h>

namespace testlib {

bool shutDownSending(qintptr descriptor)
{
    return ::shutdown(static_cast<SOCKET>(descriptor), SD_SEND) == 0;
}

} // namespace testlib
