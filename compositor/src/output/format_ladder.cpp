// The render-format ladder of an output commit: HDR, 10-bit, then 8-bit, with and without variable refresh.

#include "output/format_ladder.hpp"

#include <format>
#include <span>

#include "app/text_format.hpp"

namespace halvoren {
namespace {

constexpr bool kBothPasses[] = {true, false};
constexpr bool kNoVrrPass[] = {false};

constexpr std::string_view kHdrCommitRejected = "HDR commit rejected by backend";
constexpr std::string_view kHdrAllRejected = "backend rejected all 10-bit HDR render formats";
constexpr std::string_view kSdrCommitRejected = "10-bit SDR commit rejected by backend";
constexpr std::string_view kSdrAllRejected = "backend rejected all 10-bit SDR render formats";

enum class TierOutcome { Committed, Aborted, Failed };

class Ladder {
public:
    Ladder(const FormatSequenceParams& params, const FormatSequenceOps& ops, FormatSequenceResult& result)
        : params_(params), ops_(ops), result_(result) {}

    // One run on the mode that is staged: true when a tier committed.
    bool runSequenceForCurrentMode() {
        result_.hdrReason = params_.hdrReason;
        result_.bitDepthReason = {};
        if (params_.wantHdr && params_.hdrStaged) {
            switch (runTenBitTier(FormatTier::Hdr)) {
            case TierOutcome::Committed: return true;
            case TierOutcome::Aborted: return false;
            case TierOutcome::Failed: break;
            }
        } else if (params_.hdrWasActive) {
            ops_.clearHdr();
        }
        if (params_.bitDepth == 10) {
            switch (runTenBitTier(FormatTier::TenBitSdr)) {
            case TierOutcome::Committed: return true;
            case TierOutcome::Aborted: return false;
            case TierOutcome::Failed: break;
            }
        }
        return runPlainTier();
    }

private:
    std::span<const bool> passes() const {
        return params_.vrr ? std::span<const bool>(kBothPasses) : std::span<const bool>(kNoVrrPass);
    }

    bool stage(FormatTier tier, uint32_t format, bool vrrOn) {
        return tier == FormatTier::Hdr ? ops_.stageHdr(format, vrrOn) : ops_.stageSdr(format, vrrOn);
    }

    void record(FormatTier tier, uint32_t format, bool vrrOn) {
        result_.committed = true;
        result_.tier = tier;
        result_.format = format;
        result_.vrrDisabled = params_.vrr && !vrrOn;
        if (result_.vrrDisabled && !(params_.vrrFallbackLogged && params_.vrrFallbackTier == tier))
            ops_.reportVrrFallback(tier);
    }

    TierOutcome fail(FormatTier tier, bool noCandidate) {
        if (tier == FormatTier::Hdr) {
            result_.hdrReason = noCandidate ? kHdrAllRejected : kHdrCommitRejected;
            ops_.clearHdr();
        } else {
            result_.bitDepthReason = noCandidate ? kSdrAllRejected : kSdrCommitRejected;
        }
        return TierOutcome::Failed;
    }

    TierOutcome runTenBitTier(FormatTier tier) {
        uint32_t first = params_.currentFormat == kFormatXB30 ? kFormatXB30 : kFormatXR30;
        uint32_t pair[] = {first, first == kFormatXB30 ? kFormatXR30 : kFormatXB30};
        for (bool vrrOn : passes()) {
            uint32_t candidate = 0;
            for (uint32_t format : pair) {
                if (stage(tier, format, vrrOn) && ops_.test()) {
                    candidate = format;
                    break;
                }
            }
            if (!candidate) continue;
            switch (commit()) {
            case FormatCommitResult::Failed: return TierOutcome::Aborted;
            case FormatCommitResult::Committed: record(tier, candidate, vrrOn); return TierOutcome::Committed;
            case FormatCommitResult::Rejected: break;
            }
            // Rejected: once more without variable refresh, committed untested.
            if (vrrOn && stage(tier, candidate, false)) {
                switch (commit()) {
                case FormatCommitResult::Failed: return TierOutcome::Aborted;
                case FormatCommitResult::Committed: record(tier, candidate, false); return TierOutcome::Committed;
                case FormatCommitResult::Rejected: break;
                }
            }
            return fail(tier, false);
        }
        return fail(tier, true);
    }

    bool runPlainTier() {
        for (bool vrrOn : passes()) {
            if (!ops_.stageSdr(kFormatXR24, vrrOn) || !ops_.test()) continue;
            switch (commit()) {
            case FormatCommitResult::Failed: return false;
            case FormatCommitResult::Committed: record(FormatTier::Plain, kFormatXR24, vrrOn); return true;
            case FormatCommitResult::Rejected: break;
            }
        }
        return false;
    }

    FormatCommitResult commit() {
        FormatCommitResult outcome = ops_.commit();
        if (outcome == FormatCommitResult::Failed) result_.aborted = true;
        return outcome;
    }

    const FormatSequenceParams& params_;
    const FormatSequenceOps& ops_;
    FormatSequenceResult& result_;
};

std::string modeText(const RequestedOutputMode& mode) {
    if (mode.refresh != 0) return formatText("{}x{}@{}mHz", mode.width, mode.height, mode.refresh);
    return formatText("{}x{}", mode.width, mode.height);
}

} // namespace

FormatSequenceResult runFormatSequence(const FormatSequenceParams& params, const FormatSequenceOps& ops) {
    FormatSequenceResult result;
    Ladder ladder(params, ops, result);
    if (ladder.runSequenceForCurrentMode() || result.aborted) return result;
    if (params.keptLiveMode) {
        result.retriedModeset = true;
        ops.setMode(params.keptLiveMode);
        if (ladder.runSequenceForCurrentMode() || result.aborted) return result;
    }
    if (params.requestedMode && params.fallbackMode) {
        result.usedFallbackMode = true;
        if (!params.modeFallbackLogged) {
            result.fallbackLogged = true;
            ops.reportModeFallback(modeText(*params.requestedMode), params.fallbackMode);
        }
        ops.setMode(params.fallbackMode);
        ladder.runSequenceForCurrentMode();
    }
    return result;
}

} // namespace halvoren
