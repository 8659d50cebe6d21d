#include "vfile.h"

#include "regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>

VFile::VFile(const std::string& path_, quint16 flags, bool noThrow)
    : path(path_)
{
    file = new QFile;
    QIODevice::OpenMode mode = QIODevice::NotOpen;
    if (flags & CREATE_WRITE)
        mode |= QIODevice::WriteOnly | QIODevice::Truncate;
    if (flags & READ)
        mode |= QIODevice::ReadOnly;
    // Only a regular file is opened: a FIFO, device or folder of that name
    // could block the host's thread or is no place for our bytes, and a
    // link could lead our writes into anyone's file.
    const RegularFile::Kind kind = RegularFile::kindAt(path);
    const bool creates = (flags & CREATE_WRITE) && kind == RegularFile::Kind::Missing;
    if (creates) {
        // An empty QDir makes a relative folder count from the current one;
        // a failure shows up as a failure to open.
        QDir().mkpath(QFileInfo(QString::fromLocal8Bit(path.c_str())).path());
    }
    const bool opened = mode != QIODevice::NotOpen && (kind == RegularFile::Kind::Regular || creates)
        && RegularFile::open(*file, path, mode);
    if (!opened) {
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

bool VFile::close()
{
    file->close();
    return file->error() == QFileDevice::NoError;
}

bool VFile::exists(const std::string& path)
{
    return QFile::exists(QString::fromLocal8Bit(path.c_str()));
}
