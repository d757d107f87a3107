#pragma once
// The render-format ladder of an output commit: HDR, then 10-bit SDR, then
// plain 8-bit, each first with variable refresh and then without, retried
// with the kept live mode as a modeset and then with the fallback mode. The
// caller supplies every operation on the output.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct wlr_output_mode;

namespace halvoren {

enum class FormatTier : uint8_t { Hdr = 0, TenBitSdr = 1, Plain = 2 };
enum class FormatCommitResult : uint8_t { Committed = 0, Rejected = 1, Failed = 2 };

// DRM four-character codes of the render formats the ladder tries.
inline constexpr uint32_t kFormatXR24 = 0x34325258; // XRGB8888
inline constexpr uint32_t kFormatXR30 = 0x30335258; // XRGB2101010
inline constexpr uint32_t kFormatXB30 = 0x30334258; // XBGR2101010

// The mode an output rule asks for; refresh in mHz, 0 for any.
struct RequestedOutputMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t refresh = 0;
};

struct FormatSequenceParams {
    bool wantHdr = false;
    bool hdrStaged = false;
    bool hdrWasActive = false;
    uint32_t currentFormat = 0;
    uint32_t bitDepth = 8;
    bool vrr = false;
    const RequestedOutputMode* requestedMode = nullptr;
    wlr_output_mode* fallbackMode = nullptr;
    wlr_output_mode* keptLiveMode = nullptr;
    bool modeFallbackLogged = false;
    FormatTier vrrFallbackTier = FormatTier::Plain;
    bool vrrFallbackLogged = false;
    std::string_view hdrReason;
};

struct FormatSequenceResult {
    bool committed = false;
    bool retriedModeset = false;
    bool usedFallbackMode = false;
    bool fallbackLogged = false;
    bool aborted = false;
    FormatTier tier = FormatTier::Plain;
    uint32_t format = 0;
    bool vrrDisabled = false;
    std::string_view hdrReason;
    std::string_view bitDepthReason;
};

struct FormatSequenceOps {
    std::function<bool(uint32_t format, bool vrrOn)> stageSdr;
    std::function<bool(uint32_t format, bool vrrOn)> stageHdr;
    std::function<bool()> test;
    std::function<FormatCommitResult()> commit;
    std::function<void()> clearHdr;
    std::function<void(wlr_output_mode* mode)> setMode;
    std::function<void(const std::string& requested, wlr_output_mode* mode)> reportModeFallback;
    std::function<void(FormatTier tier)> reportVrrFallback;
};

FormatSequenceResult runFormatSequence(const FormatSequenceParams& params, const FormatSequenceOps& ops);

} // namespace halvoren
