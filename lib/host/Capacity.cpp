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

std::string CapacityText(const SymbolCapacity &c) {
    return "at --ecc " + std::to_string(c.level) + " one symbol holds at most " + std::to_string(c.textBytes) +
           " bytes of text or " + std::to_string(c.binaryBytes) + " bytes of other data";
}

RecordPlan::FailureContext FailureContextFor(const PluginEncoder &encoder, const RecordPlan &plan,
                                             int32_t fallbackLevel, int32_t status, size_t messageBytes) {
    RecordPlan::FailureContext context;
    context.messageBytes = messageBytes;
    if (status == PMP_ENCODER_MESSAGE_TOO_BIG)
        context.capacity = CapacityText(MeasureCapacity(encoder, plan.Level().value_or(fallbackLevel)));
    return context;
}
