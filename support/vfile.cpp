#include "vfile.h"

#include "regular_file.h"
#include "whole_file.h"

#include <QBuffer>
#include <QFile>
#include <exception>

VFile::VFile(const std::string& path_, quint16 flags, bool noThrow)
    : path(path_)
{
    if (flags & CREATE_WRITE) {
        // Nothing is made or emptied until close(): the old file stays whole
        // for its readers meanwhile.
        if (WholeFile::couldReplace(path)) {
            auto* bytes = new QBuffer;
            const QIODevice::OpenMode read = (flags & READ) ? QIODevice::ReadOnly : QIODevice::NotOpen;
            bytes->open(QIODevice::WriteOnly | QIODevice::Truncate | read);
            file = bytes;
            replacesWhole = true;
        }
    } else if (flags & READ) {
        // Only a regular file is opened: a FIFO, device or folder of that name
        // could block the host's thread or is no place for our bytes, and a
        // link could lead anywhere. Looked at first, so that not even a FIFO's
        // waiting writer sees an open.
        auto* opened = new QFile;
        if (RegularFile::kindAt(path) == RegularFile::Kind::Regular && RegularFile::openForReading(*opened, path))
            file = opened;
        else
            delete opened;
    }
    if (!file && !noThrow)
        throw std::exception();
}

VFile::~VFile()
{
    if (file && file->isOpen())
        close();
    delete file;
}

qint64 VFile::getLength() const
{
    return file->size();
}

bool VFile::close()
{
    if (!file->isOpen())
        return closedWell;
    file->close();
    if (replacesWhole) {
        const QByteArray& bytes = static_cast<QBuffer*>(file)->data();
        closedWell = WholeFile::replace(path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    } else {
        closedWell = static_cast<QFile*>(file)->error() == QFileDevice::NoError;
    }
    return closedWell;
}

bool VFile::exists(const std::string& path)
{
    return RegularFile::kindAt(path) != RegularFile::Kind::Missing;
}
