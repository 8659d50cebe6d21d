#include "vfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>

VFile::VFile(const std::string& path_, quint16 flags, bool noThrow)
    : path(path_)
{
    const QString qpath = QString::fromLocal8Bit(path.c_str());
    file = new QFile(qpath);
    if (flags & CREATE_WRITE) {
        // An empty QDir makes a relative folder count from the current one;
        // a failure shows up as a failure to open.
        QDir().mkpath(QFileInfo(qpath).path());
    }
    QIODevice::OpenMode mode = QIODevice::NotOpen;
    if (flags & CREATE_WRITE)
        mode |= QIODevice::WriteOnly | QIODevice::Truncate;
    if (flags & READ)
        mode |= QIODevice::ReadOnly;
    if (!file->open(mode)) {
        delete file;
        file = nullptr;
        if (!noThrow)
            throw std::exception();
        return;
    }
    if (flags & CREATE_WRITE)
        file->resize(0);
}

VFile::~VFile()
{
    delete file;
}

qint64 VFile::getLength() const
{
    return file->size();
}

void VFile::close()
{
    file->close();
}

bool VFile::exists(const std::string& path)
{
    return QFile::exists(QString::fromLocal8Bit(path.c_str()));
}
