// The version file's reply as it arrives: its bytes taken out of Qt's
// buffer, and what its headers announce of its length. Apart from the
// checker, so the rules can be held against a table.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QtGlobal>

class QIODevice;

namespace lic {

// What the Content-Length headers of a reply announce.
struct AnnouncedLength {
    qint64 length = -1;       // -1: none, or none that is a number
    bool conflicting = false; // two or more values that differ
};

// From the reply's raw headers, as QNetworkReply::rawHeaderPairs gives
// them. Qt joins the values of a repeated header into one ("10, 84") and
// reads the body by the first of them; repeats of one value are one value.
AnnouncedLength announcedLength(const QList<QPair<QByteArray, QByteArray>>& rawHeaders);

// Whether `received` bytes are the whole body the headers announce: a body
// short of its length is cut off, and one of two lengths is no version file
// whatever came.
bool wholeBody(qint64 received, const AnnouncedLength& announced);

// Moves what `reply` holds unread to the end of `body`, never more than one
// byte past maxReplyBodySize in all: enough to see that a body is too long.
void takeArrivedBytes(QIODevice& reply, QByteArray& body);

} // namespace lic
