/* The host library as the plug-in sees it: every name it binds, and two
 * answers a test can steer through the environment:
 *   QV_STANDIN_VERSION      version reported for parameter 1 (default 40000);
 *                           "none" leaves the caller's value untouched
 *   QV_STANDIN_MAIN_WINDOW  "null" makes simGetMainWindow answer null
 * Built with STANDIN_UNRESOLVED_IMPORT, the version call needs a function
 * that no library defines. */
#include "standin_export.h"

#include <stdlib.h>
#include <string.h>

static int mainWindowObject;

#ifdef STANDIN_UNRESOLVED_IMPORT
/* Defined nowhere. */
extern int standinFunctionNoLibraryDefines(void);
#endif

#ifndef OMIT_simGetIntegerParameter
STANDIN_EXPORT int simGetIntegerParameter(int parameter, int* value)
{
    const char* version = getenv("QV_STANDIN_VERSION");
#ifdef STANDIN_UNRESOLVED_IMPORT
    if (standinFunctionNoLibraryDefines() != 0)
        return -1;
#endif
    if (parameter != 1 || value == NULL)
        return -1;
    if (version != NULL && strcmp(version, "none") == 0)
        return -1;
    *value = version != NULL ? atoi(version) : 40000;
    return 1;
}
#endif

#ifndef OMIT_simGetMainWindow
STANDIN_EXPORT void* simGetMainWindow(int selector)
{
    const char* window = getenv("QV_STANDIN_MAIN_WINDOW");
    if (selector != 1 || (window != NULL && strcmp(window, "null") == 0))
        return NULL;
    return &mainWindowObject;
}
#endif
