/*
 * bandreject — the C interface of the band-reject plug-in library.
 *
 * A host loads the library (BandReject.dll on Windows, libbandreject.so on Linux) and calls
 * these functions by name. Strings are zero-terminated UTF-16 on both builds.
 *
 * Threads: nothing is locked. Calls on one settings record must not overlap (the host
 * serialises them); records are independent and may be used on different threads at once.
 *
 * Real-time safety: ProcessStream and SetStreamCallBack may run on an audio thread. Once
 * OpenStream has returned they allocate no memory, take no lock and make no system call
 * (what the host's callback does is the host's), for buffers of up to 64 channels; the block
 * records of a buffer longer than 16384 samples with more channels take their pointer array
 * from the heap. Every other export may allocate, and those that read or store presets or
 * make windows make system calls: OpenStream and CloseStream make and destroy the chain, so
 * call them, and the rest, off the audio thread.
 */
#ifndef BANDREJECT_H
#define BANDREJECT_H

#include "records.h"

#if defined(_WIN32)
#include <windows.h>
#ifdef BANDREJECT_BUILDING
#define BANDREJECT_API __declspec(dllexport)
#else
#define BANDREJECT_API
#endif
#else
/* The Linux build stands in for the Windows registry and windows with layers of its own. */
typedef struct PlatformRegistryKey* HKEY;
typedef struct PlatformWindow* HWND;
#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002u)
#define HKEY_USERS ((HKEY)(uintptr_t)0x80000003u)
#define BANDREJECT_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
class enXml;
extern "C" {
#else
typedef struct enXml enXml;
#endif

/*
 * Bad arguments: no export dereferences a null pointer it is given. Then PlugInInfo,
 * CopySettings and SetStreamCallBack return 0 (CopySettings also sets *out to null when out is
 * not null), OpenStream returns -1, ProcessStream returns 0, Free and CloseStream do nothing
 * (CloseStream returns 1). A record the library did not make must not be passed at all.
 *
 * Failures: no C++ exception leaves an export, whatever its cause (memory running out, or the
 * host's own stream callback throwing). The export returns its failure result instead: 0 from
 * PlugInInfo, CopySettings, SetStreamCallBack, ProcessStream, Initialize, InitializeXml,
 * LoadPreset, SavePreset and SavePresetXml (the loads leave *out null), -1 from OpenStream
 * (no chain is left half built), null from CreateSettingsWindow.
 *
 * Kept as they are:
 * - A sample's zero sign: after a long silence the filter's history settles to exact zeros,
 *   which can give a zero of the other sign than an unsettled history would; no other value
 *   changes.
 * - NaN and infinite input samples are not screened (see ProcessStream).
 * - Under Wine an invalid parameter to the C run time raises no structured exception: Wine's
 *   run time does not report it to the library's handler (signals, abort and pure virtual
 *   calls raise theirs there too).
 */

/* Describes the effect. Returns 1 when filled; 0, writing nothing, when info->size is not
 * sizeof(PluginInfoRecord) (24 on 32-bit Windows, 32 on 64-bit builds). */
BANDREJECT_API int BANDREJECT_CALL PlugInInfo(PluginInfoRecord* info);

/* Makes *out a copy of source without its effects (both effect pointers null); the copy keeps
 * the callback and its context. Returns 1; 0 with *out null when memory runs out. */
BANDREJECT_API int BANDREJECT_CALL CopySettings(PluginSettings** out, const PluginSettings* source);

/* Destroys an open chain, if any, and releases the record. */
BANDREJECT_API void BANDREJECT_CALL Free(PluginSettings* settings);

/* Stores the host's stream callback and its context in the record; may be called at any time.
 * Returns 1. */
BANDREJECT_API int BANDREJECT_CALL SetStreamCallBack(StreamCallBack callback, void* context,
                                                     PluginSettings* settings);

/* Builds the record's effect chain for the format (only nChannels and nSamplesPerSec are read):
 * coefficients from the record's centre frequency and bandwidth, history cleared. The chain
 * keeps these values until the next OpenStream. A chain that is still open is closed first.
 * Returns 0.
 *
 * How the settings are taken, with rate = nSamplesPerSec (the gain dryOut always applies):
 * - bandWidth above rate / 2.4 is narrowed to rate / 2.4, truncated to a whole number of Hz
 *   (the record keeps its own value);
 * - bandWidth 0 or below (after narrowing) rejects no band: samples pass through unfiltered;
 * - cutOffFreq above rate / 2.2 passes the samples through unfiltered;
 * - every other cutOffFreq is filtered, 0 and negative ones included: the notch sits where the
 *   centre falls once folded into 0 .. rate / 2 (a negative centre notches at its magnitude).
 * No setting makes the filter unstable. */
BANDREJECT_API int BANDREJECT_CALL OpenStream(PluginSettings* settings, const StreamFormat* format);

/* Runs the buffer through the callback and the chain in blocks of at most 16384 samples and
 * returns the samples delivered (also stored in buffer->processedCount). The filter's history
 * carries over between calls, channel by channel in the buffer's order; the channel count is
 * the buffer's, whatever the format said, and a channelsEnd below channelsBegin (like a null
 * channelsBegin) counts as no channels. A null channel pointer is skipped: neither read nor
 * written, the other channels filtered as they would be without it. Channels from the
 * eleventh on pass through the notch unfiltered (the gain still applies). A NaN or infinite
 * sample stays in its channel's history: every later output of that channel is NaN until the
 * next OpenStream (the other channels are not affected). A negative sampleCount processes no
 * samples; the callback is still called and its result returned. Without an open chain or
 * without a callback nothing is called or processed and the result is 0. If the callback
 * throws, the result is 0 and processedCount keeps its value. */
BANDREJECT_API int32_t BANDREJECT_CALL ProcessStream(StreamBuffer* buffer,
                                                     PluginSettings* settings);

/* Destroys the record's chain, if any. Returns 1. */
BANDREJECT_API int BANDREJECT_CALL CloseStream(PluginSettings* settings);

/* Makes *out a new record from the values stored under keyName in the registry (rootKey not
 * null) or in section keyName of the INI file fileName; missing values keep their defaults.
 * Returns 1. With neither rootKey nor fileName, or with a null keyName, nothing is read and
 * the record holds the defaults. A null out: returns 0, nothing read or allocated. */
BANDREJECT_API int BANDREJECT_CALL Initialize(const PluginChar* fileName, const PluginChar* keyName,
                                              HKEY rootKey, PluginSettings** out);

/* As Initialize, from the children of a host's XML element. Returns 1; a null element gives
 * the defaults. A null out: returns 0. */
BANDREJECT_API int BANDREJECT_CALL InitializeXml(enXml* element, PluginSettings** out);

/* The same as Initialize. */
BANDREJECT_API int BANDREJECT_CALL LoadPreset(const PluginChar* fileName, const PluginChar* keyName,
                                              HKEY rootKey, PluginSettings** out);

/* Stores the record's four values. Returns 1 when all of them were stored; 0 when the registry
 * key can be neither opened nor created, or a value was not stored: the registry or the INI
 * file could not be written (a folder given as the file, a missing or read-only folder, a full
 * disk) or cannot hold the section name. With neither rootKey nor fileName there is nowhere to
 * store and nothing fails: returns 1. A null keyName with rootKey or fileName, or a null
 * settings: nothing stored, returns 0.
 * Linux: one save is one atomic rewrite of the INI file or of the registry's hive, under a lock
 * shared with other processes: all four values land or none does, even when the saving
 * process is killed. Windows: the system's functions store the values one after the other, so
 * an interrupted save may leave some of them new and the others as they were. */
BANDREJECT_API int BANDREJECT_CALL SavePreset(const PluginChar* fileName, const PluginChar* keyName,
                                              HKEY rootKey, const PluginSettings* settings);

/* Stores the record's four values as children of the host's XML element. Returns 1; with a
 * null element nothing is stored, and nothing fails: 1. A null settings: nothing stored,
 * returns 0. */
BANDREJECT_API int BANDREJECT_CALL SavePresetXml(enXml* element, const PluginSettings* settings);

/* The wParam of the settings window's WM_COMMAND to its parent: notification code 0x0400 in
 * the high word. */
#define BANDREJECT_SETTINGS_CHANGED 0x04000000

/* Creates the settings window, hidden, as a child of parent; it edits the record in place and
 * posts WM_COMMAND (wParam BANDREJECT_SETTINGS_CHANGED, lParam its own handle) to parent after
 * each change. Returns the window's handle, or null. On Linux parent is an X window and the
 * host runs the window's events: see x11.h. */
BANDREJECT_API HWND BANDREJECT_CALL CreateSettingsWindow(HWND parent, PluginSettings* settings);

/* Types of the exports, for hosts that look them up at run time. */
typedef int(BANDREJECT_CALL* PlugInInfoProc)(PluginInfoRecord*);
typedef int(BANDREJECT_CALL* CopySettingsProc)(PluginSettings**, const PluginSettings*);
typedef void(BANDREJECT_CALL* FreeProc)(PluginSettings*);
typedef int(BANDREJECT_CALL* SetStreamCallBackProc)(StreamCallBack, void*, PluginSettings*);
typedef int(BANDREJECT_CALL* OpenStreamProc)(PluginSettings*, const StreamFormat*);
typedef int32_t(BANDREJECT_CALL* ProcessStreamProc)(StreamBuffer*, PluginSettings*);
typedef int(BANDREJECT_CALL* CloseStreamProc)(PluginSettings*);
typedef int(BANDREJECT_CALL* InitializeProc)(const PluginChar*, const PluginChar*, HKEY,
                                             PluginSettings**);
typedef int(BANDREJECT_CALL* InitializeXmlProc)(enXml*, PluginSettings**);
typedef int(BANDREJECT_CALL* LoadPresetProc)(const PluginChar*, const PluginChar*, HKEY,
                                             PluginSettings**);
typedef int(BANDREJECT_CALL* SavePresetProc)(const PluginChar*, const PluginChar*, HKEY,
                                             const PluginSettings*);
typedef int(BANDREJECT_CALL* SavePresetXmlProc)(enXml*, const PluginSettings*);
typedef HWND(BANDREJECT_CALL* CreateSettingsWindowProc)(HWND, PluginSettings*);

#ifdef __cplusplus
}
#endif

#endif
