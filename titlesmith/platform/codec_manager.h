#pragma once
// The audio codec manager: conversion streams between format records, as the
// codec path uses them. Two converters stand behind it:
//   - PCM (8, 16 or 24 bits, mono or stereo) to MPEG Layer-3 on LAME (loaded
//     at run time: without it such a stream is refused with kNoDriver), at the
//     destination's sample rate, channel count and constant bit rate
//     (byte rate × 8 ÷ 1000, the nearest rate MP3 has for that sample rate);
//   - PCM to PCM at another sample rate on soxr (very high quality), same
//     channels and sample width.
// Anything else is refused with kNotPossible. Formats are the byte records of
// a "fmt " chunk (WaveFormatEx, MpegLayer3WaveFormat). Plain C++, no Qt.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wave_format.h"

namespace ts::acm {

// Result codes.
inline constexpr unsigned kNoError = 0;
inline constexpr unsigned kInvalidHandle = 5;
inline constexpr unsigned kNoDriver = 6;  // the MP3 encoder (LAME) is not installed
inline constexpr unsigned kNoMemory = 7;
inline constexpr unsigned kInvalidFlag = 10;
inline constexpr unsigned kInvalidParam = 11;
inline constexpr unsigned kNotPossible = 512;

// Flags.
inline constexpr std::uint32_t kOpenNonRealtime = 0x00000004;
inline constexpr std::uint32_t kSizeSource = 0x00000000;
// On StreamConvert: the source bytes of this call are the last ones. The
// converter then also gives out what it still holds (the encoder's last
// frames, the resampler's last samples).
inline constexpr std::uint32_t kConvertEnd = 0x00000020;
// On StreamOpen, for an MPEG Layer-3 destination: the stream begins with room
// for the encoder's "Info" frame (frame count, encoder delay and padding, so
// that players give back exactly the recording's samples). The caller writes
// StreamInfoFrame over that first frame once the stream has ended. Without
// this flag the stream holds the audio frames only.
inline constexpr std::uint32_t kOpenInfoFrame = 0x00010000;

class Converter;
using Stream = Converter*;

// One conversion request: the caller's two buffers, prepared once per stream
// and reused for every block.
struct StreamHeader {
  std::uint32_t cbStruct = sizeof(StreamHeader);
  bool prepared = false;
  const std::uint8_t* pbSrc = nullptr;
  std::uint32_t cbSrcLength = 0;
  std::uint32_t cbSrcLengthUsed = 0;
  std::uint8_t* pbDst = nullptr;
  std::uint32_t cbDstLength = 0;
  std::uint32_t cbDstLengthUsed = 0;
  // Set by a convert whose output did not all fit in the destination buffer:
  // call again (no source, same flags) for the rest.
  bool moreOutput = false;
};

// Whether the MPEG Layer-3 converter can be used: LAME is installed.
bool Mp3EncoderInstalled();

// Whether a stream from src to dst can be opened: kNoError, or the code
// StreamOpen returns, with why (when set) saying in words what stands in the
// way ("6 channels; the converter takes 1 or 2"). StreamOpen follows it.
unsigned Admit(std::string_view srcFormat, std::string_view dstFormat, std::string* why);

// Opens a stream from src to dst (both whole format records). Only
// non-real-time streams (kOpenNonRealtime) are offered.
unsigned StreamOpen(Stream* stream, std::string_view srcFormat, std::string_view dstFormat, std::uint32_t flags);
// The destination buffer size needed for srcBytes source bytes (kSizeSource),
// including what the end of the stream gives out.
unsigned StreamSize(Stream stream, std::uint32_t srcBytes, std::uint32_t* dstBytes, std::uint32_t flags);
unsigned StreamPrepareHeader(Stream stream, StreamHeader* header, std::uint32_t flags);
// Converts header->cbSrcLength bytes (whole sample frames; a partial frame at
// the end is held for the next call) into the destination buffer and sets
// cbSrcLengthUsed and cbDstLengthUsed.
unsigned StreamConvert(Stream stream, StreamHeader* header, std::uint32_t flags);
unsigned StreamUnprepareHeader(Stream stream, StreamHeader* header, std::uint32_t flags);
unsigned StreamClose(Stream stream, std::uint32_t flags);
// After the convert with kConvertEnd: the "Info" frame of a stream opened
// with kOpenInfoFrame, to be written over the stream's first frame; empty for
// any other stream.
unsigned StreamInfoFrame(Stream stream, std::vector<std::uint8_t>* frame);

// The largest format record of the installed converters (30: MPEG Layer-3).
unsigned MetricsMaxFormatSize(std::uint32_t* size);

// ---- what the MPEG Layer-3 converter writes --------------------------------

// The sample rates and bit rates it writes are those an MP3 file carries.
using ts::Mp3BitRates;
using ts::Mp3SampleRates;
// The valid bit rate nearest to kbps at that sample rate (the lower one on a
// tie); 0 for a rate it does not write.
unsigned NearestMp3BitRate(std::uint32_t sampleRate, unsigned kbps);
// A complete output format record: channels, rate, byte rate (kbps × 1000 ÷
// 8), block align 1, padding off, the block size of one frame at that rate,
// one frame per block, codec delay 1393.
MpegLayer3WaveFormat Mp3Format(std::uint16_t channels, std::uint32_t sampleRate, unsigned kbps);

}  // namespace ts::acm
