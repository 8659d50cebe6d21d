/* The two host functions the plug-in calls: the host's version number
 * (parameter 1) and its main window. */
#include "standin_export.h"

#include <stddef.h>

static int mainWindow;

HOST_EXPORT int simGetIntegerParameter(int parameter, int* value)
{
    if (parameter != 1 || value == NULL)
        return -1;
    *value = 40000;
    return 1;
}

HOST_EXPORT void* simGetMainWindow(int selector)
{
    return selector == 1 ? &mainWindow : NULL;
}
