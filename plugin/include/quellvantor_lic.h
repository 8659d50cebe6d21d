/* SPDX-License-Identifier: MIT */
/* quellvantor_lic.h: the C interface of the Quellvantor identity-and-update
 * plug-in (quellvantorLic.dll on Windows, libquellvantorLic.so on Linux),
 * for the host that loads it. host-reference.md says the rest: the host
 * library the plug-in needs, the update check's request, version file and
 * state file, when a check is over, and what the plug-in prints. Every
 * package ships it beside its README.md: in share/doc/<package name>/ on
 * Linux (below /usr for the .deb), at the top of the Windows zip.
 *
 * Rules for every function below:
 *   Thread     Call them on the host's main thread, the one that owns the
 *              QCoreApplication (or QApplication) and runs its event loop,
 *              one call at a time. Nothing is locked. On Windows the update
 *              check looks its proxy up on a short-lived thread of its own
 *              (see licPlugin_run), which calls nothing of the host's but
 *              the application proxy factory it may have set.
 *   Texts      Every text answer is a new block of exactly length + 1 bytes
 *              from C++ new[], 8-bit, zero-terminated and never null; an
 *              empty answer is a one-byte block. The caller owns it and
 *              releases it with delete[]; the plug-in keeps no pointer to it.
 *              The host's delete[] must reach the same C++ runtime and heap
 *              as the plug-in's new[] (on Windows: the same MinGW-w64
 *              libstdc++-6.dll, never an MSVC host's runtime).
 *   Failures   Reported by results and by plain lines on standard output;
 *              no exception leaves a function, nothing goes to standard
 *              error.
 *   Order      simStart; licPlugin_init (licPlugin_setHld at any time);
 *              licPlugin_run(4); licPlugin_run(6) as often as the host
 *              wishes; the queries whenever the user interface needs them;
 *              licPlugin_run(5); simEnd; then the library may be unloaded.
 *              licPlugin_init, _setHld, _run and the queries work on the
 *              plug-in's own state and need no successful simStart.
 *   Versions   LIC_VERSION_MAJOR, LIC_VERSION_MINOR, LIC_VERSION_PATCH and
 *              LIC_VERSION_STRING (the three as "major.minor.patch") name
 *              the version of the plug-in this header came with
 *              (quellvantor_lic_version.h, shipped beside it). A 1.x plug-in works with every host built
 *              against a 1.y header, whether x is below, equal to or above
 *              y: within a major version no export goes away or changes
 *              its arguments, result, ownership or thread, and no answer
 *              described here changes; only a new major version may. A
 *              running plug-in names its version in its file, not through
 *              an export (the version string on Linux, the version
 *              resource on Windows).
 *
 * The plug-in exports exactly these 14 names, with C linkage and the
 * platform's standard calling convention, and nothing else. */
#pragma once

#include "quellvantor_lic_version.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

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

/* ---- Life cycle -------------------------------------------------------- */

/* Starts the plug-in: loads the host library from the process's working
 * directory (the directory as the system gives it, then "/quellvantor.dll"),
 * binds its functions by name, asks the host's version through
 * simGetIntegerParameter(1, &version) and its main window through
 * simGetMainWindow(1). Both arguments are ignored.
 * Result: 1 started; 0 refused, with one line on standard output: the
 * library cannot be loaded, it lacks one of the host names (a line naming
 * the first missing one comes first), or the host's version is below 30600.
 * A refused start holds no library. Calling it again first gives back the
 * library an earlier start holds.
 * A run lasts from simStart to simEnd. simStart begins from the plug-in's
 * initial state (custom compilation, empty texts, no checker, no record of
 * checks) whenever an earlier simStart of this load was made, ended or not:
 * on Windows a plug-in unloaded while its proxy lookup still runs stays
 * mapped, and the next load gets that copy. What the host stores after
 * simEnd (licPlugin_init, _setHld, _run) and before its next simStart
 * stays: the first of those calls after simEnd begins from the initial
 * state itself. A host that calls licPlugin_init before simStart must end
 * each run with simEnd, or that start drops what it stored. */
LIC_EXPORT unsigned char simStart(void* reservedPointer, int reservedInt);

/* Ends the update check if one is still alive (as phase 5 does) and the
 * run's record of checks, then gives the host library back. Does nothing
 * more when no library is held. The edition and texts stay for the queries
 * until the next simStart, licPlugin_init, _setHld or _run (see simStart). */
LIC_EXPORT void simEnd(void);

/* Does nothing; always null. All arguments are ignored. */
LIC_EXPORT void* simMessage(int message, int* auxiliaryData, void* customData, int* replyData);

/* Hands the plug-in the host's settings; each call replaces every value.
 *   xmlFilesEnabled  non-zero: the XML scene and model kinds are on (see
 *                    licPlugin_getIntVal_str and _getStringVal_int)
 *   variant          the edition: 1 is the standard edition, "Quellvantor
 *                    Campus"; every other value a custom compilation,
 *                    "Quellvantor (customized)". Every answer depends on it.
 *   hostVersion      major * 10000 + minor * 100 + patch. Anything but
 *                    40000 prints "Error: mismatch with zedEduZad plugin."
 *                    and is stored as 0, with versionText as "0.0.0": the
 *                    about text then shows 0.0.0, and the update check asks
 *                    and compares as version 0 (any published version is
 *                    then newer).
 *   hostRevision     the host's revision number, compared with the
 *                    published one.
 *   the six texts    8-bit, zero-terminated, copied byte for byte (no
 *                    pointer is kept; null counts as empty); they appear in
 *                    the about text. buildDateText should end in the year:
 *                    its last four characters end the credit line's span.
 * Prints "lic: 1" every time. Leaving the standard edition ends a live
 * update check. Result: always true. */
LIC_EXPORT bool licPlugin_init(unsigned char xmlFilesEnabled, int variant, int hostVersion, int hostRevision,
                               const char* versionText, const char* revisionText,
                               const char* serializationVersionText, const char* qtSuffixText,
                               const char* buildDateText, const char* qtVersionText);

/* Keeps the host's main-window handle (null included). The plug-in never
 * uses it. */
LIC_EXPORT void licPlugin_setHld(void* mainWindow);

/* A phase of the host's start-up or shut-down. Only the standard edition
 * acts; for a custom compilation, and in a plug-in built without the update
 * check (LIC_UPDATE_CHECK=OFF), every phase does nothing.
 *   4  creates the update checker (an earlier one is ended first).
 *   6  checks for an update when a day has passed since the last check:
 *      prints "Checking for an updated Quellvantor version...", sends one
 *      GET, over HTTPS in a plug-in built with LIC_UPDATE_HTTPS=ON (else
 *      plain HTTP), and returns at once. On Windows the system's proxy
 *      lookup (Internet Options, WPAD) runs on a thread of its own first,
 *      never on the host's; one still running at the deadline fails the
 *      check. A server certificate that does not verify, or a Qt without
 *      TLS, fails an HTTPS check. The reply, and the 2-second deadline,
 *      arrive through the host's Qt event loop, which must run: without a
 *      running event loop no outcome comes before phase 5, and without the
 *      host's application object phase 6 sends, prints and records nothing.
 *      The check is recorded in the state file before it is sent; where no
 *      state file takes that record (see the reference), it checks nothing
 *      for the rest of the run. The run's record (the last check, the
 *      notification week) lasts from simStart to simEnd, whatever checker
 *      phase 4 makes. Also sets Qt's logging
 *      filter rules to "qt.network.ssl.warning=false", replacing any rules
 *      set with QLoggingCategory::setFilterRules before.
 *   5  ends the update checker. An outstanding request is aborted (its
 *      failed text is printed) and recorded as the day's check. Call it
 *      before the library is unloaded. It never waits for a proxy lookup
 *      still running on Windows: the plug-in then stays mapped after its
 *      unload until the lookup ends, and goes by itself.
 * Every other phase does nothing. */
LIC_EXPORT void licPlugin_run(int phase);

/* ---- Product identity -------------------------------------------------- */

/* A text by id; a new block the caller releases with delete[] (see the
 * rules above). "" for every id not listed, negative ones included.
 *
 *   id  what                          standard edition (1)              custom compilation
 *    1  splash image (Qt resource)    ":/imageFiles/splashCampus.png"   ":/imageFiles/splashBasic.png"
 *    2  product name                  "Quellvantor Campus"              "Quellvantor (customized)"
 *    4  application icon              ":/imageFiles/icon.png"           ":/imageFiles/icon.png"
 *    5  help menu entry               "Help topics"                     "Help topics"
 *    6  about menu entry              "About Quellvantor Campus..."     "About Quellvantor..."
 *    7  credits menu entry            "Credits..."                      "Credits..."
 *    9  update notification           the waiting text, once; then ""   ""
 *   11  crash dialog title            "Quellvantor Crash"               "Quellvantor Crash"
 *   12  crash-recovery question       the question below                the question below
 *   13  scene folder name             "scenes"                          "scenes"
 *   14  model folder name             "models"                          "models"
 *   15  folder name                   "non-mobile"                      "non-mobile"
 *   16  default scene file            "dfltscn.ttt"                     "dfltscn.ttt"
 *   0, 3, 8, 10, every other id       ""                                ""
 *
 * Id 12: "It seems that Quellvantor crashed in last session (or you might be
 * running several instances of Quellvantor in parallel). Would you like to
 * try to recover auto-saved scenes? (see also Quellvantor's installation
 * folder for backuped scenes)"
 * Id 9: a newer-version or bug-fix text from the update check, at most one
 * a week. It is handed over once: the next call answers "" until a later
 * check leaves a new one. "" while no checker exists (before phase 4, after
 * phase 5, and always in a custom compilation). A check still running has
 * left nothing yet, and an up-to-date or a failed one leaves no text of its
 * own. Ask once the check is over: 2000 ms after licPlugin_run(6) returned
 * at the latest, with the event loop running meanwhile (the reference says
 * what may hold it up). */
LIC_EXPORT char* licPlugin_getStringVal(int id);

/* A yes/no answer by id; the same in both editions except id 17.
 *   true   2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 14, 16
 *   17     true in the standard edition, false in a custom compilation
 *   false  0, 1, 8, 13, 15 and every id not listed */
LIC_EXPORT bool licPlugin_getBoolVal(int id);

/* A number by id.
 *   id 0: 0    id 1: 1    id 2: the edition, 1 or -1    every other id: -1 */
LIC_EXPORT int licPlugin_getIntVal(int id);

/* The about box: returns the text, a new block, and stores the title, a
 * second new block, through title (which must point to storage for one
 * pointer; a null title gets nothing). The caller releases both with
 * delete[]. Title: "About Quellvantor Campus" or "About Quellvantor".
 * The text has six lines, without a final line feed:
 *   "Quellvantor Campus, Version " (custom: "Quellvantor custom compilation,
 *     Version ") versionText " " revisionText "  64bit (serialization
 *     version " serializationVersionText ")"
 *   "(Qt Version " qtVersionText ", " qtSuffixText ")"
 *   an empty line
 *   "Built " buildDateText
 *   "Copyright (c) " maker ", 2006-" the last four characters of buildDateText
 *   the maker's web-site address
 * The maker and address are those the plug-in was built with. */
LIC_EXPORT char* licPlugin_getAboutStr(char** title);

/* ---- Scene and model file kinds ---------------------------------------- */

/* Mode 0: the kind of a file name (null counts as empty), by its ending,
 * byte-wise and case-sensitive, no path handling:
 *   ending          kind  standard edition            custom compilation
 *   ".ttt"           1    yes                         yes
 *   ".ttm"           2    yes                         yes
 *   ".ttmt"          3    yes                         no (0)
 *   ".ttb"           8    yes                         no (0)
 *   ".bin"           9    yes                         no (0)
 *   ".simscene.xml" 13    only with xmlFilesEnabled   no (0)
 *   ".simmodel.xml" 14    only with xmlFilesEnabled   no (0)
 *   anything else    0
 * Every other mode: -1. */
LIC_EXPORT int licPlugin_getIntVal_str(int mode, const char* text);

/* Mode 0: whether the name ends in ".ttm" (both editions). Every other
 * mode: false. */
LIC_EXPORT bool licPlugin_getBoolVal_str(int mode, const char* text);

/* The file endings, without the dot, by list and position; a new block.
 *   mode 1 (scenes), position 0: "ttt"
 *   mode 2 (models), position 0: "ttm"
 *   standard edition, position 2: "simscene.xml" for scenes always;
 *                                 "simmodel.xml" for models with xmlFilesEnabled
 *   custom compilation, position 1: "simscene.xml" / "simmodel.xml", each
 *                                 only with xmlFilesEnabled
 *   every other mode or position: "" */
LIC_EXPORT char* licPlugin_getStringVal_int(int mode, int position);

/* Whether a file of this kind may be read: 1 yes, -3 no. data is neither
 * read nor written.
 *   kind              standard edition   custom compilation
 *   below 0, and 0        -3                  1
 *   1, 2, 3                1                  1
 *   4, 5                  -3                 -3
 *   6, 7, 8                1                  1
 *   9 and above           -3                 -3 */
LIC_EXPORT int licPlugin_handleReadOpenFile(int kind, char* data);
