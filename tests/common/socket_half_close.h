// A server that ends its sending side of a connection (a FIN to the peer)
// and keeps the socket, as some servers do after a complete reply.
#pragma once

#include <QtGlobal>

namespace testlib {

// `descriptor` is a connected socket's (QTcpSocket::socketDescriptor()).
// False when the system refused.
bool shutDownSending(qintptr descriptor);

} // namespace testlib
