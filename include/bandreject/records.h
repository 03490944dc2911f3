/*
 * The records that cross the boundary between a host and the band-reject plug-in.
 *
 * Plain C, no platform header: the effect core uses these records too. On 32-bit Windows the
 * layouts are the ones hosts were built against (PluginSettings 40 bytes, PluginInfoRecord 24,
 * StreamBuffer 28); a 64-bit build keeps the field order and widths, pointers growing to 8 bytes.
 */
#ifndef BANDREJECT_RECORDS_H
#define BANDREJECT_RECORDS_H

#include <stdint.h>

#if defined(_WIN32)
#include <stddef.h>
typedef wchar_t PluginChar; /* UTF-16 code unit */
#define BANDREJECT_TEXT(s) L##s
#define BANDREJECT_CALL __cdecl
#else
#ifndef __cplusplus
#include <uchar.h>
#endif
typedef char16_t PluginChar; /* UTF-16 code unit */
#define BANDREJECT_TEXT(s) u##s
#define BANDREJECT_CALL
#endif

#ifdef __cplusplus
class CVolumeEffect;
class CEffectBWBandReject;
extern "C" {
#else
typedef struct CVolumeEffect CVolumeEffect;
typedef struct CEffectBWBandReject CEffectBWBandReject;
#endif

/*
 * One buffer of non-interleaved 32-bit float samples, one array per channel, processed in
 * place. The channel pointers form an array [channelsBegin, channelsEnd); channelsCapacityEnd
 * ends its allocation. The array and the samples belong to whoever made the record: the plug-in
 * never changes the pointer array and writes only samples.
 */
typedef struct StreamBuffer {
  uint8_t flag; /* copied with the record, never read; 0 in records the plug-in makes */
  float** channelsBegin;
  float** channelsEnd;
  float** channelsCapacityEnd;
  int32_t sampleCount;    /* samples per channel */
  int32_t processedCount; /* written by ProcessStream: samples delivered */
  int32_t spare;          /* copied with the record, never read */
} StreamBuffer;

/*
 * The host's per-block callback. ProcessStream calls it once per block of at most 16384
 * samples, on the calling thread, before it filters that block; the result counts as the
 * number of samples of the block that were delivered. A result below the block's sampleCount
 * (compared unsigned) ends the ProcessStream call after that block.
 */
typedef int32_t(BANDREJECT_CALL* StreamCallBack)(void* context, StreamBuffer* buffer);

/* The stream format, laid out as WAVEFORMATEX; only nChannels and nSamplesPerSec are read. */
#pragma pack(push, 1)
typedef struct StreamFormat {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
} StreamFormat;
#pragma pack(pop)

/*
 * The settings record. Made by the plug-in (Initialize, InitializeXml, LoadPreset,
 * CopySettings), owned by the host between calls and released by Free. A host treats it as
 * opaque apart from passing its address. The bandreject command-line host departs from that on
 * purpose: it writes dryOut, cutOffFreq and bandWidth (and nothing else) into records the
 * library made, before OpenStream, since no stored preset holds an exact gain; OpenStream and
 * the settings window read those three fields as they find them.
 */
typedef struct PluginSettings {
  double dryOut;                         /* output gain, linear */
  double volume2;                        /* a second gain: stored and copied, never applied */
  int32_t cutOffFreq;                    /* notch centre, Hz */
  int32_t bandWidth;                     /* notch width, Hz */
  CVolumeEffect* volumeEffect;           /* head of the open stream's chain, or null */
  CEffectBWBandReject* bandRejectEffect; /* its next effect, or null */
  StreamCallBack streamCallback;         /* null until SetStreamCallBack */
  void* callbackContext;                 /* passed back to streamCallback */
} PluginSettings;

/* Filled by PlugInInfo. The host sets size to sizeof(PluginInfoRecord) before the call. */
typedef struct PluginInfoRecord {
  uint32_t size;
  uint32_t reserved;        /* 0 */
  const PluginChar* name;   /* "Band Reject Filter", static */
  const PluginChar* vendor; /* static */
  uint32_t apiVersion;      /* 0x00050000: the plug-in interface 5.0, not the package */
  uint32_t kind;            /* 2 */
} PluginInfoRecord;

#ifdef __cplusplus
}
#endif

#endif
