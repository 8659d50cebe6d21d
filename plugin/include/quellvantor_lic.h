/* The plug-in's C interface: the functions a host finds by name in the
 * loaded library, called on the host's main thread. Every text answer is a
 * new block of length + 1 bytes from C++ new[], which the caller owns and
 * releases with delete[]; it is never null. */
#pragma once

#ifndef __cplusplus
#include <stdbool.h>
#endif

/* The plug-in exports these and nothing else; a host finds them by name. */
#if defined(_WIN32) && defined(LIC_BUILDING_PLUGIN)
#define LIC_VISIBLE __declspec(dllexport)
#elif defined(_WIN32)
#define LIC_VISIBLE
#else
#define LIC_VISIBLE __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define LIC_EXPORT extern "C" LIC_VISIBLE
#else
#define LIC_EXPORT LIC_VISIBLE
#endif

/* Life cycle */
LIC_EXPORT unsigned char simStart(void* reservedPointer, int reservedInt); /* 1 started, 0 refused */
LIC_EXPORT void simEnd(void);
LIC_EXPORT void* simMessage(int message, int* auxiliaryData, void* customData, int* replyData); /* null */
LIC_EXPORT bool licPlugin_init(unsigned char xmlFilesEnabled, int variant, int hostVersion, int hostRevision,
                               const char* versionText, const char* revisionText,
                               const char* serializationVersionText, const char* qtSuffixText,
                               const char* buildDateText, const char* qtVersionText);
LIC_EXPORT void licPlugin_setHld(void* mainWindow);
LIC_EXPORT void licPlugin_run(int phase); /* 4 create the update check, 6 check, 5 end it */

/* Product identity */
LIC_EXPORT char* licPlugin_getStringVal(int id);
LIC_EXPORT bool licPlugin_getBoolVal(int id);
LIC_EXPORT int licPlugin_getIntVal(int id);
LIC_EXPORT char* licPlugin_getAboutStr(char** title); /* the text; the title through the pointer */

/* Scene and model file kinds */
LIC_EXPORT int licPlugin_getIntVal_str(int mode, const char* text);
LIC_EXPORT bool licPlugin_getBoolVal_str(int mode, const char* text);
LIC_EXPORT char* licPlugin_getStringVal_int(int mode, int position);
LIC_EXPORT int licPlugin_handleReadOpenFile(int kind, char* data);
