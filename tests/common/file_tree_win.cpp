#include "file_tree.h"

#include <QDir>
#include <QDirIterator>
#include <QString>
#include <algorithm>

namespace testlib {

// Names in the ANSI code page are text to Qt.
int filesNamed(const std::string& root, const std::string& name)
{
    int count = 0;
    QDirIterator found(QString::fromLocal8Bit(root.c_str()), {QString::fromLocal8Bit(name.c_str())},
                       QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    for (; found.hasNext(); found.next())
        ++count;
    return count;
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    const QStringList entries = QDir(QString::fromLocal8Bit(folder.c_str()))
                                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        names.push_back(entry.toLocal8Bit().toStdString());
    std::sort(names.begin(), names.end());
    return names;
}

bool removeTree(const std::string& root)
{
    return QDir(QString::fromLocal8Bit(root.c_str())).removeRecursively();
}

} // namespace testlib
