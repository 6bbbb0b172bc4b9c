/* Velplayer_win: the media engine's exported C interface over opaque 64-bit player handles. */
#ifndef VELPLAYER_API_H
#define VELPLAYER_API_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
/* With a build that hides symbols by default, this attribute keeps the marked functions visible to
   hosts that load the library. Under other compilers the macro is empty and the declarations stay
   plain. */
#define VELPLAYER_API __attribute__((visibility("default")))
#else
#define VELPLAYER_API
#endif

#ifdef __cplusplus
/* The two languages spell the compile-time check differently, so the layout checks below go
   through one macro that works in both. The extern "C" block that follows keeps the exported names
   unmangled, so a C host and a C++ host link to the same symbols. */
#define VELPLAYER_STATIC_ASSERT(condition, text) static_assert(condition, text)
extern "C" {
#else
#define VELPLAYER_STATIC_ASSERT(condition, text) _Static_assert(condition, text)
#endif

/* ---- Records that cross the boundary. Layouts are fixed: hosts copy them byte for byte. ---- */

/* Stream-input session block, copied whole into the player. */
typedef struct PlaySession {
    /* 6036 is a multiple of 4, so hevc follows directly at offset 6036 with no gap. With its
       terminator counted, the text can be at most 6035 characters long. */
    char serial[6036];     /* NUL-terminated serial text; the rest is reserved and zero */
    int32_t hevc;          /* non-zero: the video is HEVC */
    int32_t externalInput; /* non-zero: the host feeds frames with writeStream */
} PlaySession;

/* -1000 in a field asks ZU_ROVAR_Velplayer_set for that field's default. */
#define VELPLAYER_SETTING_DEFAULT (-1000)

/* A zeroed record does not ask for defaults: 0 is an ordinary value, and a field left to the
   engine must hold VELPLAYER_SETTING_DEFAULT. Filling the record by assignment rather than memset
   matters, as -1000 is not a repeated byte. */
typedef struct PlayerSettings {
    int32_t fastProbe;
    int32_t cacheByPacketCount;
    int32_t minCacheTime;
    int32_t maxCacheTime;
    int32_t speedUpEnabled;
    int32_t speedUpThreshold;
    /* The one float among integers. Assigning VELPLAYER_SETTING_DEFAULT converts it to -1000.0f,
       which a float holds exactly; copying the integer's bytes into the field would give another
       number. */
    float speedUpRate;
    int32_t lagReconnectEnabled;
    int32_t lagReconnectLimit;
    int32_t startLateDrop;
    int32_t lateDropTime;
    int32_t openTimeout;
    int32_t maxAnalyzeDuration;
    int32_t roveve_skip_detect_fullstreaminfo;
    int32_t roveve_buffering_first;
    int32_t roveve_buffering_max_time;
    int32_t roveve_reopen_time;
    int32_t roveve_use_hls_discontinuity;
    /* These eight bytes hold offsets 72 to 79 and so keep useIpv4 at 80. Removing them would move
       that field for hosts already built. */
    int32_t reserved[2];
    int32_t useIpv4;
} PlayerSettings;

typedef struct PlayerStatus {
    int32_t recorded;   /* 1 for a recorded-stream player */
    int32_t playMode;
    int32_t streamType; /* 0 audio only, 1 video only, 2 both */
    /* streamType ends at offset 12 and the 64-bit counters start at 16. Naming the gap makes it
       part of the record, so that it can be cleared like any other field. */
    int32_t padding;
    int64_t videoPackets;
    int64_t videoCachedMs;
    int64_t audioPackets;
    int64_t audioCachedMs;
    int64_t avDiff;     /* always 0 */
    int64_t maxCacheTime;
    int64_t lateDropTime;
} PlayerStatus;

/* The three strings are pointers, so a byte copy of this record copies addresses and not the text
   behind them. */
typedef struct VelMediaInfo {
    int32_t width;
    int32_t height;
    int32_t fps;
    int32_t padding;
    const char* videoCodec;
    const char* pixelFormat;
    const char* audioCodec;
    int32_t audioChannels;
    int32_t audioSampleRate;
    /* One unit is 1000 bytes per second: a 4,000,000 bit/s video gives 500. */
    int32_t videoBitrate; /* bit/s divided by 8000 */
    int32_t audioBitrate; /* bit/s divided by 8000 */
} VelMediaInfo;

/* Both texts lie inside the record, so the caller supplies all the storage (128 bytes) and has
   nothing to free afterwards. */
typedef struct LibraryInfo {
    char version[64];
    char name[64];
} LibraryInfo;

typedef struct AudioParams {
    int32_t sampleRate;
    int32_t channels;
} AudioParams;

typedef struct RecorderParams {
    int32_t width;
    int32_t height;
    /* The same unit as VelMediaInfo.videoBitrate: 500 asks for 4,000,000 bit/s. Writing plain
       bit/s here would ask for 8000 times too much, and 0 selects a mode rather than turning video
       off. */
    int32_t videoBitrate; /* units of 8000 bit/s; 0 constant quality */
    int32_t rotate;
    int32_t audioBitrate;
    int32_t audioSampleRate;
    int32_t audioChannels;
    int32_t minFrameIntervalMs;
    int32_t frameRate;
} RecorderParams;

/* Frame kinds of VelVideoFrame.kind. */
#define VEL_FRAME_YUV420 2
/* The kinds are not consecutive, so they suit a switch and not a table index. */
#define VEL_FRAME_EXTERNAL_256 256
#define VEL_FRAME_BGRA 512
/* BGRA and RGBA both take four bytes a pixel but differ in the places of red and blue, so a copy
   that ignores the kind gives swapped colours and no error. */
#define VEL_FRAME_RGBA 1024
#define VEL_FRAME_EXTERNAL_2048 2048

typedef struct VelVideoFrame {
    /* A planar 4:2:0 picture needs three pointers, a packed RGBA picture just the first. */
    uint8_t* planes[3];
    /* Bytes from one row to the next, which can exceed the visible row. A 1920-pixel RGBA row with
       64 bytes of padding has a line size of 7744 but 7680 bytes of picture, so rows must be
       stepped by this value and not by width * 4. */
    int32_t lineSizes[3];
    int32_t width;
    int32_t height;
    int32_t kind;
    int64_t pts;            /* ms */
    int32_t reserved0;
    /* Fills offsets 60 to 63, so that reserved1 starts on an 8-byte boundary. */
    int32_t padding0;
    int64_t reserved1;
    int64_t sequence;       /* sequence number of the packet */
    int32_t sarNum;
    int32_t sarDen;
    int64_t privateTime[2]; /* in-band private time values */
    int64_t packetPts;      /* the packet time stamp the frame came from */
} VelVideoFrame;

/* Codec kinds of VelPacket.codec. */
#define VEL_PACKET_CODEC_OTHER 0
#define VEL_PACKET_CODEC_H264 1
#define VEL_PACKET_CODEC_HEVC 2
#define VEL_PACKET_CODEC_AAC 3
#define VEL_PACKET_CODEC_OPUS 4

/* The data is referred to by pointer and size, so copying the record makes a second reference to
   the same bytes and not a second packet. */
typedef struct VelPacket {
    int64_t reserved;
    uint8_t* data;
    int32_t size;
    int32_t codec;
    int32_t nalFormat;
    int32_t adts;
} VelPacket;

/* Handed to VelPacketCallback, so that a host can make and release packets with these functions
   instead of its own allocator, which need not match the engine's. */
typedef struct VelPacketHelpers {
    VelPacket* (*alloc)(void* data, int32_t size, int32_t codec);
    /* Takes the address of the packet pointer, not the pointer itself, which lets the function
       change the caller's variable. */
    void (*free)(VelPacket** packet);
} VelPacketHelpers;

typedef struct BufferingInfo {
    int64_t buffering;
    int64_t bufferedMs;
    int64_t targetMs;
    int64_t positionMs;
    int64_t durationMs;
} BufferingInfo;

/* Media buffer: a list-linkable header over its data, optionally sharing a counted block. */
struct MediaBuffer;
/* A buffer carries a pointer to its own table, so code that holds a buffer can clone or free it
   without knowing which allocation call made it. */
typedef struct MediaBufferOps {
    struct MediaBuffer* (*clone)(struct MediaBuffer* buffer);
    void (*free)(struct MediaBuffer* buffer);
} MediaBufferOps;

/* The list links are part of the header, and there is one pair of them, so a buffer can be in one
   list at a time. It must be unlinked before it joins another. */
typedef struct MediaBuffer {
    struct MediaBuffer* next;
    struct MediaBuffer* prev;
    void* block;
    const MediaBufferOps* ops;
    uint8_t* data;
    uint8_t* start;
    int64_t user;
    int64_t length;
    int64_t spare;
} MediaBuffer;

/* The type name becomes part of the message: for PlaySession and 6044 the text is "PlaySession
   size". A mismatch stops the build instead of letting host and engine disagree at run time. */
#define VEL_ASSERT_SIZE(type, size) VELPLAYER_STATIC_ASSERT(sizeof(type) == (size), #type " size")
/* Offsets are checked besides sizes because swapping two fields of equal width leaves the size
   unchanged. The pieces of text join into, for example, "PlaySession.hevc offset". */
#define VEL_ASSERT_OFFSET(type, field, offset) \
    VELPLAYER_STATIC_ASSERT(offsetof(type, field) == (offset), #type "." #field " offset")

/* 6036 + 4 + 4 = 6044. The widest field has four bytes, so nothing is added at the end; a 64-bit
   field would round the record up to a multiple of 8. */
VEL_ASSERT_SIZE(PlaySession, 6044);
VEL_ASSERT_OFFSET(PlaySession, serial, 0);
VEL_ASSERT_OFFSET(PlaySession, hevc, 6036);
VEL_ASSERT_OFFSET(PlaySession, externalInput, 6040);

/* Twenty-one four-byte values, counting the two reserved ones: 21 * 4 = 84. */
VEL_ASSERT_SIZE(PlayerSettings, 84);
VEL_ASSERT_OFFSET(PlayerSettings, fastProbe, 0);
VEL_ASSERT_OFFSET(PlayerSettings, cacheByPacketCount, 4);
VEL_ASSERT_OFFSET(PlayerSettings, minCacheTime, 8);
VEL_ASSERT_OFFSET(PlayerSettings, maxCacheTime, 12);
VEL_ASSERT_OFFSET(PlayerSettings, speedUpEnabled, 16);
VEL_ASSERT_OFFSET(PlayerSettings, speedUpThreshold, 20);
/* This proves the position but not the type: an int32_t in place of the float would pass the
   check, and the two sides would then read the same bytes as different numbers. */
VEL_ASSERT_OFFSET(PlayerSettings, speedUpRate, 24);
VEL_ASSERT_OFFSET(PlayerSettings, lagReconnectEnabled, 28);
VEL_ASSERT_OFFSET(PlayerSettings, lagReconnectLimit, 32);
VEL_ASSERT_OFFSET(PlayerSettings, startLateDrop, 36);
VEL_ASSERT_OFFSET(PlayerSettings, lateDropTime, 40);
VEL_ASSERT_OFFSET(PlayerSettings, openTimeout, 44);
VEL_ASSERT_OFFSET(PlayerSettings, maxAnalyzeDuration, 48);
VEL_ASSERT_OFFSET(PlayerSettings, roveve_skip_detect_fullstreaminfo, 52);
VEL_ASSERT_OFFSET(PlayerSettings, roveve_buffering_first, 56);
VEL_ASSERT_OFFSET(PlayerSettings, roveve_buffering_max_time, 60);
VEL_ASSERT_OFFSET(PlayerSettings, roveve_reopen_time, 64);
VEL_ASSERT_OFFSET(PlayerSettings, roveve_use_hls_discontinuity, 68);
VEL_ASSERT_OFFSET(PlayerSettings, reserved, 72);
VEL_ASSERT_OFFSET(PlayerSettings, useIpv4, 80);

/* Four 32-bit fields and seven 64-bit ones: 16 + 56 = 72. */
VEL_ASSERT_SIZE(PlayerStatus, 72);
VEL_ASSERT_OFFSET(PlayerStatus, recorded, 0);
VEL_ASSERT_OFFSET(PlayerStatus, playMode, 4);
VEL_ASSERT_OFFSET(PlayerStatus, streamType, 8);
VEL_ASSERT_OFFSET(PlayerStatus, videoPackets, 16);
VEL_ASSERT_OFFSET(PlayerStatus, videoCachedMs, 24);
VEL_ASSERT_OFFSET(PlayerStatus, audioPackets, 32);
VEL_ASSERT_OFFSET(PlayerStatus, audioCachedMs, 40);
VEL_ASSERT_OFFSET(PlayerStatus, avDiff, 48);
VEL_ASSERT_OFFSET(PlayerStatus, maxCacheTime, 56);
VEL_ASSERT_OFFSET(PlayerStatus, lateDropTime, 64);

/* 16 bytes of integers, three 8-byte pointers and 16 more bytes of integers make 56. With 4-byte
   pointers the sum would be 44, so this check also ties the header to 64-bit targets. */
VEL_ASSERT_SIZE(VelMediaInfo, 56);
VEL_ASSERT_OFFSET(VelMediaInfo, width, 0);
VEL_ASSERT_OFFSET(VelMediaInfo, height, 4);
VEL_ASSERT_OFFSET(VelMediaInfo, fps, 8);
VEL_ASSERT_OFFSET(VelMediaInfo, videoCodec, 16);
VEL_ASSERT_OFFSET(VelMediaInfo, pixelFormat, 24);
VEL_ASSERT_OFFSET(VelMediaInfo, audioCodec, 32);
VEL_ASSERT_OFFSET(VelMediaInfo, audioChannels, 40);
VEL_ASSERT_OFFSET(VelMediaInfo, audioSampleRate, 44);
VEL_ASSERT_OFFSET(VelMediaInfo, videoBitrate, 48);
VEL_ASSERT_OFFSET(VelMediaInfo, audioBitrate, 52);

VEL_ASSERT_OFFSET(LibraryInfo, version, 0);
/* A char array needs no alignment, so name begins right where the 64 bytes of version end. */
VEL_ASSERT_OFFSET(LibraryInfo, name, 64);

VEL_ASSERT_SIZE(AudioParams, 8);
VEL_ASSERT_OFFSET(AudioParams, sampleRate, 0);
VEL_ASSERT_OFFSET(AudioParams, channels, 4);

/* Nine 32-bit fields without gaps: 9 * 4 = 36. */
VEL_ASSERT_SIZE(RecorderParams, 36);
VEL_ASSERT_OFFSET(RecorderParams, width, 0);
VEL_ASSERT_OFFSET(RecorderParams, height, 4);
VEL_ASSERT_OFFSET(RecorderParams, videoBitrate, 8);
VEL_ASSERT_OFFSET(RecorderParams, rotate, 12);
VEL_ASSERT_OFFSET(RecorderParams, audioBitrate, 16);
VEL_ASSERT_OFFSET(RecorderParams, audioSampleRate, 20);
VEL_ASSERT_OFFSET(RecorderParams, audioChannels, 24);
VEL_ASSERT_OFFSET(RecorderParams, minFrameIntervalMs, 28);
VEL_ASSERT_OFFSET(RecorderParams, frameRate, 32);

/* 24 bytes of pointers, 12 of line sizes, 12 for width, height and kind, 8 for pts, 8 for the
   first reserved pair, 16 up to the end of sequence, 8 for the ratio, 16 of private times and 8
   for packetPts: 112. */
VEL_ASSERT_SIZE(VelVideoFrame, 112);
VEL_ASSERT_OFFSET(VelVideoFrame, planes, 0);
VEL_ASSERT_OFFSET(VelVideoFrame, lineSizes, 24);
VEL_ASSERT_OFFSET(VelVideoFrame, width, 36);
VEL_ASSERT_OFFSET(VelVideoFrame, height, 40);
VEL_ASSERT_OFFSET(VelVideoFrame, kind, 44);
VEL_ASSERT_OFFSET(VelVideoFrame, pts, 48);
VEL_ASSERT_OFFSET(VelVideoFrame, reserved0, 56);
VEL_ASSERT_OFFSET(VelVideoFrame, reserved1, 64);
VEL_ASSERT_OFFSET(VelVideoFrame, sequence, 72);
VEL_ASSERT_OFFSET(VelVideoFrame, sarNum, 80);
VEL_ASSERT_OFFSET(VelVideoFrame, sarDen, 84);
VEL_ASSERT_OFFSET(VelVideoFrame, privateTime, 88);
VEL_ASSERT_OFFSET(VelVideoFrame, packetPts, 104);

/* Two 8-byte fields and four 4-byte ones: 16 + 16 = 32. */
VEL_ASSERT_SIZE(VelPacket, 32);
VEL_ASSERT_OFFSET(VelPacket, data, 8);
VEL_ASSERT_OFFSET(VelPacket, size, 16);
VEL_ASSERT_OFFSET(VelPacket, codec, 20);
VEL_ASSERT_OFFSET(VelPacket, nalFormat, 24);
VEL_ASSERT_OFFSET(VelPacket, adts, 28);

VEL_ASSERT_SIZE(VelPacketHelpers, 16);
VEL_ASSERT_OFFSET(VelPacketHelpers, alloc, 0);
VEL_ASSERT_OFFSET(VelPacketHelpers, free, 8);

VEL_ASSERT_SIZE(BufferingInfo, 40);
VEL_ASSERT_OFFSET(BufferingInfo, buffering, 0);
VEL_ASSERT_OFFSET(BufferingInfo, bufferedMs, 8);
VEL_ASSERT_OFFSET(BufferingInfo, targetMs, 16);
VEL_ASSERT_OFFSET(BufferingInfo, positionMs, 24);
VEL_ASSERT_OFFSET(BufferingInfo, durationMs, 32);

VEL_ASSERT_SIZE(MediaBufferOps, 16);
VEL_ASSERT_OFFSET(MediaBufferOps, clone, 0);
VEL_ASSERT_OFFSET(MediaBufferOps, free, 8);

/* Nine fields of eight bytes each, pointers and integers alike: 9 * 8 = 72. */
VEL_ASSERT_SIZE(MediaBuffer, 72);
VEL_ASSERT_OFFSET(MediaBuffer, next, 0);
VEL_ASSERT_OFFSET(MediaBuffer, prev, 8);
VEL_ASSERT_OFFSET(MediaBuffer, block, 16);
VEL_ASSERT_OFFSET(MediaBuffer, ops, 24);
VEL_ASSERT_OFFSET(MediaBuffer, data, 32);
VEL_ASSERT_OFFSET(MediaBuffer, start, 40);
VEL_ASSERT_OFFSET(MediaBuffer, user, 48);
VEL_ASSERT_OFFSET(MediaBuffer, length, 56);
VEL_ASSERT_OFFSET(MediaBuffer, spare, 64);

/* ---- Message codes of the message callback (a1, a2 as documented per code). ---- */
enum VelMessageCode {
    /* The values are compiled into hosts, so an existing code must keep its number; a new one
       needs a number that is still free. */
    VEL_MSG_VIDEO_FRAME_QUEUED = -999,
    VEL_MSG_RECORDED_BUFFERING = -996,
    VEL_MSG_DISPLAY_SIZE = -995,
    VEL_MSG_AUDIO_START = -992,
    VEL_MSG_PICTURE_SIZE_CHANGED = -991,
    VEL_MSG_PREVIEW_WRAPPED = -990,
    /* VEL_ERR_NOT_OPEN has the same number, -979. What tells them apart is the way it arrives: as
       the code of the message callback or as the result of a call. */
    VEL_MSG_PLAYER_DESTROYED = -979,
    VEL_MSG_RECORDED_ENDED_EARLY = -975,
    VEL_MSG_END_OF_STREAM = -974,
    VEL_MSG_BACKGROUND_BUFFERING = -973,
    VEL_MSG_SEEK_DONE = -972,
    VEL_MSG_BUFFERING_START = -950,
    VEL_MSG_BUFFERING_END = -949,
    VEL_MSG_RECORDED_FORMAT_READY = -948,
    VEL_MSG_NO_STREAM_OF_KIND = -932,
    VEL_MSG_RECORDED_OPEN_FAILED = -931,
    VEL_MSG_RECORDED_PROBE_FAILED = -930,
    VEL_MSG_RECORDED_TOO_LARGE = -929,
    VEL_MSG_VIDEO_START_FAILED = -850,
    VEL_MSG_SEI_UNKNOWN = -603,
    VEL_MSG_SEI_ENTRY = -602,
    VEL_MSG_ROTATION = -601,
    VEL_MSG_PRIVATE_UNIT = -600,
    VEL_MSG_RECORDER_STOPPED = -500
};

/* Results that are not messages. */
#define VEL_ERR_UNKNOWN_HANDLE (-1001)
/* The same number as VELPLAYER_SETTING_DEFAULT. One is a result and the other a settings value, so
   they must not be compared with each other. */
#define VEL_ERR_WRONG_KIND (-1000)
/* No message uses -993, yet it lies between message codes, so a range test cannot separate results
   from messages. */
#define VEL_ERR_NO_AUDIO_INFO (-993)
#define VEL_ERR_NOT_OPEN (-979)
#define VEL_ERR_ALREADY_OPEN (-899)

/* ---- Callbacks. The engine never frees what the host gave it. ---- */
typedef void (*VelMsgCallback)(int64_t handle, int64_t code, int64_t a1, int64_t a2, int64_t user);
/* No handle is passed, so a host with several players must tell them apart by the user value it
   registers for each. */
typedef void (*VelVideoFrameCallback)(const VelVideoFrame* frame, int64_t user);
/* The four zero arguments hold places in the call. Dropping them would move ctx from tenth to
   sixth, and a host built with this signature would read the wrong argument. */
typedef void (*VelBandwidthCallback)(int64_t handle, int64_t videoBytes, int64_t audioBytes, int64_t videoFrames,
                                     int64_t audioFrames, int64_t zero1, int64_t zero2, int64_t zero3, int64_t zero4,
                                     int64_t ctx);
/* The reverse of the frame callback: there is a handle but no user value, so the host needs its
   own lookup from handle to object. */
typedef void (*VelPlayStateCallback)(int64_t handle, int64_t sampleTimeMs, int64_t videoCachedMs,
                                     int64_t audioCachedMs);
/* Here user comes first, not last as in the frame and packet callbacks, and there is no handle to
   identify the player. */
typedef void (*VelAudioSourceCallback)(int64_t user, int32_t one, int32_t zero, const void* pcm, int32_t length,
                                       int64_t timestampMs, int32_t flags);
/* The one callback type that returns something: the host gives back a packet, which may be made
   with the helpers passed in. */
typedef VelPacket* (*VelPacketCallback)(VelPacketHelpers* helpers, VelPacket* packet, int64_t user);
/* Carries neither handle nor user value, so a host cannot attribute a line to a player from the
   arguments. */
typedef void (*VelLogCallback)(int32_t level, const char* text, int64_t length);
typedef void (*HlsEventCallback)(void* user, int event, void* data);
typedef void (*TranscodeCallback)(int64_t kind, int64_t value, int64_t user);

/* ---- Library and logging. ---- */
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_Init(void);
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_Cleanup(void);
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_GetLibraryInfo(LibraryInfo* info);
VELPLAYER_API void ZU_ROVAR_Velplayer_setLog(uint8_t enable, int32_t minimumLevel);
VELPLAYER_API void ZU_ROVAR_Velplayer_setLogCallBack(VelLogCallback callback);
VELPLAYER_API void ZU_ROVAR_VELPLAYER_SetTransportLog(void);
VELPLAYER_API void ZU_ROVAR_Velplayer_SetLogPrint(void);
VELPLAYER_API void ZU_ROVAR_Velplayer_closeIosAudioDevice(void);
VELPLAYER_API int32_t now(void);

/* ---- Opening, starting and closing. ---- */
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_OpenVideoUrl(const char* url, const char* sid, int32_t appFlag);
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_Open(const PlaySession* session, const char* sid);
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_OpenHls(const char* url, void* opaqueA, int64_t startPositionMs,
                                                 void* opaqueB, void* opaqueC, int32_t accurateSeek,
                                                 const char* sid);
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_SetPlaySession(int64_t h, const PlaySession* session);
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_Play_Live(int64_t h);
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_Stop(int64_t h);
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_Close(int64_t h, int32_t reason);
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_SetLatencyType(int64_t h, int32_t type);

/* ---- Playback control. ---- */
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_Pause(int64_t h, uint32_t pause, uint32_t withAudio);
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_PauseMs(int64_t h, int32_t pause);
/* The position is unsigned 32-bit: a host's -1 turns into 4294967295 ms, about 49.7 days, so
   negative values must be caught before the call. hls_seek takes a signed 64-bit position instead. */
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_SeekTo(int64_t h, uint32_t positionMs, uint32_t accurate);
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_Position(int64_t h);
/* The playback rates the engine plays at their speed, the time stretcher's
   working range: any other rate, and one that is no number, is refused with a
   log line and the rate in force stays. */
#define VEL_PLAYBACK_RATE_MIN 0.1f
/* Both limits are floats, so a host that holds the rate as a double should convert it before
   comparing: the double 0.1 is slightly below 0.1f and would fail a test that the converted value
   passes. */
#define VEL_PLAYBACK_RATE_MAX 4.0f
/* Returns nothing, so the caller cannot learn of a refusal here. A rate of 5 is not cut to 4: if
   1.5 was in force, 1.5 remains. A host that must know checks the two limits first. */
VELPLAYER_API void ZU_ROVAR_Velplayer_setPlayBackRate(int64_t h, float rate);
VELPLAYER_API void ZU_ROVAR_Velplayer_setPlayMode(int64_t h, uint32_t mode);
VELPLAYER_API void ZU_ROVAR_Velplayer_setStreamType(int64_t h, uint32_t type);
VELPLAYER_API void ZU_ROVAR_Velplayer_inBackGround(int64_t h, uint8_t flag);
VELPLAYER_API void ZU_ROVAR_Velplayer_enableBufferingLogic(int64_t h, uint8_t flag);
VELPLAYER_API void ZU_ROVAR_Velplayer_setPreviewDuration(int64_t h, uint32_t ms);
/* The record carries the whole set of fields, and -1000 means the default, not "leave as it is".
   To change one field, read the current values with getSettings, alter that field and pass the
   record back. */
VELPLAYER_API void ZU_ROVAR_Velplayer_set(int64_t h, const PlayerSettings* settings);
VELPLAYER_API void ZU_ROVAR_Velplayer_getSettings(int64_t h, PlayerSettings* settings);
/* The ignored parameters keep keyType in fourth place; removing the first would shift it for hosts
   already built. */
VELPLAYER_API void ZU_ROVAR_Velplayer_setDecryptKey(int64_t h, const char* key, const void* ignored1, int32_t keyType,
                                                    const void* ignored2);
VELPLAYER_API void ZU_ROVAR_Velplayer_setTransport(int64_t h, int32_t protocol);
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_setRefer(int64_t h, const char* referer);
VELPLAYER_API void ZU_ROVAR_Velplayer_setHeaders(int64_t h, const char* headers);
VELPLAYER_API void ZU_ROVAR_Velplayer_setCacheFilePath(int64_t h, const char* path, int64_t readLimit,
                                                       int64_t maxCacheFileSize);
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_stopCache(int64_t h, int64_t* positionOut, uint32_t force);
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_resumeCache(int64_t h);
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_getCacheDuration(int64_t h);
VELPLAYER_API void ZU_ROVAR_Velplayer_setShared(int64_t h, int32_t streamId, int32_t master, const char* name,
                                                int64_t uid);
VELPLAYER_API void ZU_ROVAR_Velplayer_addToGroup(int64_t h, int32_t groupId);
VELPLAYER_API void ZU_ROVAR_Velplayer_removeGroup(int64_t h);

/* ---- Callbacks and taps. ---- */
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_SetMsgCallBack(VelMsgCallback callback, int64_t user, int64_t h);
/* The handle comes first here but last in SetMsgCallBack, where it follows the user value. Both
   are int64_t, so the compiler accepts them in the wrong order. */
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_SetVelVideoFrameCallBack(int64_t h, VelVideoFrameCallback callback,
                                                                  int64_t user);
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_SetBDCallBack(int64_t h, uint32_t window, VelBandwidthCallback callback,
                                                       int64_t ctx);
/* The interval is in whole seconds, unlike the millisecond values elsewhere: 500 means more than
   eight minutes, not half a second. */
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_SetPXPlayStateCallBack(int64_t h, uint32_t intervalSeconds,
                                                                VelPlayStateCallback callback);
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_SetVelPacketCallBack(int64_t h, VelPacketCallback callback, int64_t user);
VELPLAYER_API void ZU_ROVAR_Velplayer_setAudioSourceCallback(int64_t h, VelAudioSourceCallback callback,
                                                             int64_t user, int64_t baseTimeMs, void* buffer,
                                                             int32_t bufferLength);
VELPLAYER_API void ZU_ROVAR_Velplayer_enableAnalyzeSei(int64_t h, int32_t enable, int32_t displayedOnly);

/* ---- Audio. ---- */
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_PlaySound(int64_t h);
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_StopSound(int64_t h);
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_setAudioVolume(int64_t h, float volume);
/* The level is a float and the return type an integer, so it comes back through the pointer. */
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_getAudioVolume(int64_t h, float* volume);
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_getAudioInfo(int64_t h, int32_t* info);
VELPLAYER_API int32_t ZU_ROVAR_Velplayer_getAudioVolumeHeight(int64_t h);
VELPLAYER_API void ZU_ROVAR_Velplayer_resetAudioRender(int64_t h);

/* ---- Video. ---- */
VELPLAYER_API void ZU_ROVAR_Velplayer_setView(int64_t h, void* nativeWindow);
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_Snap(int64_t h, const char* path);
VELPLAYER_API int32_t ZU_ROVAR_Velplayer_getVideoFrame(int64_t h, VelVideoFrame* frame);
/* The counterpart of getVideoFrame. The record belongs to the caller but the planes it points at
   do not, so pixels needed later must be copied out before this call. */
VELPLAYER_API void ZU_ROVAR_Velplayer_releaseVideoFrame(int64_t h, VelVideoFrame* frame);
VELPLAYER_API void ZU_ROVAR_Velplayer_halfDisplay(int64_t h, int32_t flag);
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_getCurrentStreamTime(int64_t h);
/* There is no result to check, so a host that must tell a filled record from an untouched one
   clears it first. The same holds for getStatus. */
VELPLAYER_API void ZU_ROVAR_Velplayer_getMediaInfo(int64_t h, VelMediaInfo* info);
VELPLAYER_API void ZU_ROVAR_Velplayer_getStatus(int64_t h, PlayerStatus* status);
VELPLAYER_API const char* ZU_ROVAR_Velplayer_getHwDecoderName(int64_t h);
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_getAVSync(int64_t h);
VELPLAYER_API void ZU_ROVAR_Velplayer_setRenderless(int64_t h, int32_t flag);
VELPLAYER_API void ZU_ROVAR_Velplayer_rotate(int64_t h, float angle, float x, float y, float z);
VELPLAYER_API void ZU_ROVAR_Velplayer_setTranslate(int64_t h, float x, float y);
VELPLAYER_API void ZU_ROVAR_Velplayer_setDisplayMode(int64_t h, int32_t mode);
VELPLAYER_API void ZU_ROVAR_Velplayer_clear(int64_t h);

/* ---- Stream input and recording. ---- */
VELPLAYER_API int64_t ZU_ROVAR_Velplayer_writeStream(int64_t h, uint32_t type, const void* data, int32_t length,
                                                     int64_t ptsMs, int64_t dtsMs, int32_t key,
                                                     const AudioParams* audioParams);
/* Path, format and parameters are given here, while startRecorder takes just the handle, so this
   call has to come first. */
VELPLAYER_API int32_t ZU_ROVAR_Velplayer_initRecorder(int64_t h, const char* path, const char* format,
                                                      const RecorderParams* params);
VELPLAYER_API int32_t ZU_ROVAR_Velplayer_startRecorder(int64_t h);
VELPLAYER_API int32_t ZU_ROVAR_Velplayer_stopRecorder(int64_t h);

/* ---- Remux of a stream into a file. ---- */
typedef struct Transcode Transcode;
/* Transcode is an incomplete type for hosts: they can hold the pointer but not build or copy a
   job, so a job starts here and ends with ZU_ROVAR_Transcode_close, not with free. */
VELPLAYER_API Transcode* ZU_ROVAR_Transcode_create(void);
VELPLAYER_API int32_t ZU_ROVAR_Trancode_startRemux(Transcode* job, const char* url, int64_t startMs, int64_t endMs,
                                                   const char* key, int32_t keyType, const char* outputPath,
                                                   TranscodeCallback callback, int64_t user);
VELPLAYER_API int32_t ZU_ROVAR_Transcode_stopRemux(Transcode* job);
VELPLAYER_API int32_t ZU_ROVAR_Transcode_close(Transcode* job);

/* ---- Recorded-stream engine. ---- */
typedef struct HlsHandle HlsHandle;
/* Returns a plain void pointer, which C converts to HlsHandle * silently. The functions below that
   take an HlsHandle are typed for what hls_open returns. */
VELPLAYER_API void* hls_player_create(const char* url, void* opaqueA, int64_t startPositionMs, void* opaqueB,
                                      void* opaqueC, int32_t accurateStart);
VELPLAYER_API HlsHandle* hls_open(const char* url, HlsEventCallback callback, void* user, int64_t startPositionMs,
                                  int32_t accurateSeek, const char* sid, const char* referer, const char* headers);
/* Eight of the thirteen arguments are int32_t, so two swapped values still compile; check the
   order against this declaration whenever a call changes. */
VELPLAYER_API void* hls_setting(HlsHandle* handle, int32_t fastOpen, int32_t bufferingFirstMs,
                                int32_t bufferingMaxMs, const char* cachePath, int64_t readLimitMs,
                                int64_t maxCacheFileSize, int32_t reopenTimeoutMs, int32_t useDiscontinuity,
                                int32_t useIpv4, int32_t sharedStreamId, int32_t sharedMaster, void* sharedSource);
VELPLAYER_API void hls_set_decrypt_key(HlsHandle* handle, const char* key, int32_t keyType);
VELPLAYER_API int hls_pos_get(HlsHandle* handle, int64_t* positionMs, int64_t* durationMs);
VELPLAYER_API int64_t hls_cache_duration(HlsHandle* handle);
VELPLAYER_API int hls_seek(HlsHandle* handle, int64_t positionMs, int32_t accurate);
VELPLAYER_API int hls_seek_wait(HlsHandle* handle);
VELPLAYER_API void hls_seek_complete(HlsHandle* handle);
VELPLAYER_API int hls_close(HlsHandle* handle);
VELPLAYER_API void hls_abort(HlsHandle* handle);
VELPLAYER_API int hls_has_stream(HlsHandle* handle);
VELPLAYER_API int hls_stop_cache(HlsHandle* handle, int64_t* positionMs, int32_t force);
VELPLAYER_API int hls_resume_cache(HlsHandle* handle);
/* Takes a switch and not a function; the call in this header that accepts a VelPacketCallback is
   ZU_ROVAR_Velplayer_SetVelPacketCallBack. */
VELPLAYER_API void hls_set_velpacket_callback(HlsHandle* handle, int32_t enable);

/* ---- Media buffers and buffer pools. ---- */
VELPLAYER_API int64_t mbuf_hget(int64_t bufferSize, int64_t sizeHint, int64_t separateBlock);
VELPLAYER_API void mbuf_reap(int64_t poolIndex);
/* The argument is a pool index, whereas do_mbuf_alloc_3 takes a size. Both are one int64_t, so
   passing 4096 here by mistake compiles and names pool 4096. */
VELPLAYER_API MediaBuffer* do_mbuf_alloc_1(int64_t poolIndex);
VELPLAYER_API MediaBuffer* do_mbuf_alloc_2(int64_t size, const char* callerTag, int32_t callerLine);
VELPLAYER_API MediaBuffer* do_mbuf_alloc_3(int64_t size);
/* Takes existing data as well as a size. do_mbuf_alloc_5 has the same signature, so the compiler
   will not notice one used in place of the other. */
VELPLAYER_API MediaBuffer* do_mbuf_alloc_4(void* data, int64_t size);
VELPLAYER_API MediaBuffer* do_mbuf_alloc_5(void* data, int64_t size);
VELPLAYER_API MediaBuffer* mbuf_alloc_6(void* memory, int64_t size);

#ifdef __cplusplus
}
#endif

#endif /* VELPLAYER_API_H */
