#include "varchive.h"

#include "vfile.h"

#include <QDataStream>

VArchive::VArchive(VFile* file_, quint16 direction)
    : stream(new QDataStream(file_->getFile()))
    , file(file_)
    , loading((direction & 1) == 0)
{
    stream->setFloatingPointPrecision(QDataStream::SinglePrecision);
    stream->setByteOrder(QDataStream::LittleEndian);
}

VArchive::~VArchive()
{
    // The stream does not own its device.
    delete stream;
}

VArchive& VArchive::operator<<(qint8 value)
{
    *stream << value;
    return *this;
}

VArchive& VArchive::operator>>(qint8& value)
{
    *stream >> value;
    return *this;
}
