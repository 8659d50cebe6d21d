#include "user_data_folder.h"

#include <QStandardPaths>
#include <QString>

namespace VPath {

std::string getUserDataFolder()
{
    // Qt asks the system for the known folder; the A functions that open
    // the state file take the ANSI code page.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toLocal8Bit().toStdString();
}

} // namespace VPath
