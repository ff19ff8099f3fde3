#include "Capacity.h"

#include <vector>

#include "ParamRecord.h"
#include "Plugin.h"
#include "SchemeRecords.h"

namespace {

// Far above what any symbol holds, whatever its level.
constexpr size_t kBeyondAnySymbol = 2048;

bool Fits(const PluginEncoder &encoder, const std::vector<PMPGenParam> &records, size_t length, char byte) {
    try {
        encoder.Encode(records, std::string(length, byte));
        return true;
    } catch (const EncodeFailure &e) {
        if (e.Status() == PMP_ENCODER_MESSAGE_TOO_BIG)
            return false;
        throw;
    }
}

// The longest run of this byte that fits: more bytes never take fewer codewords.
size_t Longest(const PluginEncoder &encoder, const std::vector<PMPGenParam> &records, char byte) {
    size_t fits = 0;
    size_t fails = kBeyondAnySymbol;
    while (fails - fits > 1) {
        const size_t mid = fits + (fails - fits) / 2;
        (Fits(encoder, records, mid, byte) ? fits : fails) = mid;
    }
    return fits;
}

} // namespace

SymbolCapacity MeasureCapacity(const PluginEncoder &encoder, int32_t level) {
    SymbolSettings settings;
    settings.ecc = level;
    const std::vector<ParamRecord> params = SchemeRecords(Scheme::General, settings);
    const std::vector<PMPGenParam> records = ToRecords(params);
    return {level, Longest(encoder, records, 'A'), Longest(encoder, records, '\xff')};
}

std::string CapacityText(const SymbolCapacity &c, const std::string &levelNote) {
    // The two figures are the longest runs of one kind; a mix that makes the
    // plug-in switch modes fits less than either, which must not read as a
    // contradiction when such a message is refused.
    return "at --ecc " + std::to_string(c.level) + levelNote + " one symbol holds up to " +
           std::to_string(c.textBytes) + " bytes of upper-case text or digits, or up to " +
           std::to_string(c.binaryBytes) +
           " bytes of other data; text that switches between upper and lower case, digits and punctuation takes "
           "more room";
}

std::optional<size_t> FittingPrefix(const PluginEncoder &encoder, const std::vector<PMPGenParam> &records,
                                    const std::string &message) {
    const auto encodes = [&](size_t length) {
        try {
            encoder.Encode(records, message.substr(0, length));
            return true;
        } catch (const EncodeFailure &) {
            return false;
        }
    };
    try {
        if (!encodes(0))
            return std::nullopt;
        size_t fits = 0;
        size_t fails = message.size();
        while (fails - fits > 1) {
            const size_t mid = fits + (fails - fits) / 2;
            (encodes(mid) ? fits : fails) = mid;
        }
        return fits;
    } catch (const std::exception &) {
        return std::nullopt; // the refusal is told without it
    }
}

RecordPlan::FailureContext FailureContextFor(const PluginEncoder &encoder, const RecordPlan &plan,
                                             int32_t fallbackLevel, int32_t status, const std::string &message) {
    RecordPlan::FailureContext context;
    context.messageBytes = message.size();
    if (status == PMP_ENCODER_MESSAGE_TOO_BIG) {
        context.capacity = CapacityText(MeasureCapacity(encoder, plan.Level().value_or(fallbackLevel)));
        context.fittingPrefix = FittingPrefix(encoder, plan.Records(), message);
    }
    return context;
}
