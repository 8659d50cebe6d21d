/*
 * Gathers a reply's body under a cap, appending to the caller's buffer at each call, and holds the
 * received size against the length the headers announce.
 */
#include "reply_body.h"

#include "check_outcome.h"

#include <QIODevice>
#include <algorithm>

namespace lic {

AnnouncedLength announcedLength(const QList<QPair<QByteArray, QByteArray>>& rawHeaders)
{
    AnnouncedLength announced;
    QByteArray first;
    bool seen = false;
    for (const auto& header : rawHeaders) {
        if (header.first.compare("content-length", Qt::CaseInsensitive) != 0)
            continue;
        // Values are compared as text, so "10, 10" agrees while "10, 010" conflicts.
        for (const QByteArray& value : header.second.split(',')) {
            const QByteArray trimmed = value.trimmed();
            if (!seen) {
                first = trimmed;
                seen = true;
            } else if (trimmed != first) {
                announced.conflicting = true;
            }
        }
    }
    bool number = false;
    const qint64 length = first.toLongLong(&number);
    if (number && length >= 0)
        announced.length = length;
    return announced;
}

bool wholeBody(qint64 received, const AnnouncedLength& announced)
{
    return !announced.conflicting && received >= announced.length;
}

void takeArrivedBytes(QIODevice& reply, QByteArray& body)
{
    // One byte past the limit is let in so that checkOutcome can tell an oversized body by its
    // size; with 1048577 bytes held, room is 0 and reading stops.
    const qint64 room = static_cast<qint64>(maxReplyBodySize) + 1 - body.size();
    // Asking for one byte more than there is tells the reply that its
    // buffer is empty: Qt goes on receiving only then.
    const qint64 count = std::min(reply.bytesAvailable() + 1, room);
    if (count <= 0)
        return;
    const int start = body.size();
    body.resize(start + static_cast<int>(count));
    const qint64 read = reply.read(body.data() + start, count);
    // A failed read returns -1, taken as 0 so that the body shrinks back to its earlier size.
    body.resize(start + static_cast<int>(std::max<qint64>(read, 0)));
}

} // namespace lic
