#include "phase6_support.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>

namespace bench {

QString stateFilePath()
{
    return QCoreApplication::applicationDirPath() + "/updtChck.dat";
}

bool lastCheckRecorded()
{
    QFile file(stateFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.read(4);
    return bytes.size() == 4 && bytes != QByteArray(4, '\0');
}

bool spinUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > replyWaitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(50);
    }
    return true;
}

} // namespace bench
