#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "params/PMPGenParamRef.h"
#include "params/PMPGenParamValue.h"
#include "params/ParamList.h"

enum EGPIndex : int32_t {
    EGP_SYMBOLOGY = 0,
    EGP_TYPE = 1,
    EGP_VERSION = 2,
    EGP_WIDTH = 3,
    EGP_HEIGHT = 4,
    EGP_RESOLUTION = 5,
    EGP_ROWS = 6,
    EGP_COLUMNS = 7,
    EGP_MODULE_WIDTH = 8,
    EGP_MODULE_HEIGHT = 9,
    EGP_ECC_LEVEL = 10,
    EGP_MODEL_NUMBER = 11,
};

enum EGPScheme : int32_t {
    EGPSchemePaperMetaData = 0,
    EGPSchemeGeneral = 1,
    EGPSchemeCodeWordCount = 2,
};

enum EGPPresence : int32_t {
    EGPRequired = 0,
    EGPOptional = 1,
};

// One entry of a default table, constant data: the parameter's name and tag
// in its scheme, whether the host must send it, and the value an optional one
// takes when the host does not.
struct EGPDefault {
    int32_t index;
    std::string_view name;
    int32_t tag;
    int32_t presence;
    double number;         // the default of tags 2, 3, 7 and 9
    std::string_view text; // the default of tag 11: its bytes

    // The entry as an owned record of its name, tag and default.
    PMPGenParamValue Prototype() const;
};

// A view of constant entries in ascending index order; empty until the table
// is filled, which points it at its entries.  Nothing is ever inserted, so a
// second fill finds every entry where the first put it.
class EGPDefaultTable {
public:
    // What Find relies on: indices from 0 up, each above the one before.
    template <size_t N> static constexpr bool Ascending(const EGPDefault (&entries)[N]) {
        for (size_t i = 0; i < N; ++i)
            if (entries[i].index < 0 || (i > 0 && entries[i].index <= entries[i - 1].index))
                return false;
        return true;
    }

    constexpr EGPDefaultTable() = default;
    template <size_t N> constexpr explicit EGPDefaultTable(const EGPDefault (&entries)[N]) : rows(entries), count(N) {}

    // The entry of this index, or null.
    const EGPDefault *Find(int32_t index) const {
        // Distinct ascending indices from 0 up put index k at position k or
        // before it, so the search starts there and walks down: one step for
        // a table without gaps.
        if (index < 0 || count == 0)
            return nullptr;
        for (size_t i = std::min(static_cast<size_t>(index), count - 1) + 1; i-- > 0;) {
            if (rows[i].index == index)
                return &rows[i];
            if (rows[i].index < index)
                return nullptr;
        }
        return nullptr;
    }
    size_t Size() const { return count; }
    const EGPDefault *begin() const { return rows; }
    const EGPDefault *end() const { return rows + count; }

private:
    const EGPDefault *rows = nullptr;
    size_t count = 0;
};

// The settings of one encode call: the host's parameters, the scheme they
// use, and typed access by index through that scheme's default table.
class EncoderGenParams {
public:
    class EGPInternalException {};

    // Keeps a copy of the list.
    explicit EncoderGenParams(const ParamList &list) : owned(list), params(owned) {}
    // Reads the list in place, without the copy: the caller keeps it alive
    // and unchanged for the object's life.
    struct InPlace {};
    EncoderGenParams(const ParamList &list, InPlace) : params(list) {}
    EncoderGenParams(const EncoderGenParams &) = delete;
    EncoderGenParams &operator=(const EncoderGenParams &) = delete;
    virtual ~EncoderGenParams() = default;

    virtual void FillPaperMetaDataDefaults() = 0;
    virtual void FillGeneralDefaults() = 0;
    virtual void FillCodeWordCountDefaults() = 0;
    virtual const EGPDefaultTable &PaperMetaDataDefaults() const = 0;
    virtual const EGPDefaultTable &GeneralDefaults() const = 0;
    virtual const EGPDefaultTable &CodeWordCountDefaults() const = 0;

    void DetectScheme();
    EGPScheme Scheme() const { return scheme; }
    const EGPDefaultTable &CurrentDefaults() const;

    double GetDouble(int32_t index) const;
    uint16_t GetShort(int32_t index) const;
    int32_t GetInt(int32_t index) const;
    uint32_t GetUInt(int32_t index) const;
    Bytes GetBytes(int32_t index) const;
    // What GetBytes gives, read in place: valid while the parameter set and
    // its list live.
    PMPGenParamRef::BytesRef GetBytesInPlace(int32_t index) const;
    uint32_t GetUIntByName(std::string_view name, uint32_t fallback) const;

protected:
    // Runs the three fills once per process, on first use; a fill that
    // throws is run again by the next caller.
    virtual void EnsureDefaultsFilled() = 0;

    ParamList owned; // empty when the list is read in place
    const ParamList &params;
    EGPScheme scheme = EGPSchemePaperMetaData;
};

// All bytes, zero bytes included.
std::string BytesToText(const Bytes &bytes);

class DefaultEncoderGenParams : public EncoderGenParams {
public:
    explicit DefaultEncoderGenParams(const ParamList &list);
    DefaultEncoderGenParams(const ParamList &list, InPlace);

    void FillPaperMetaDataDefaults() override;
    void FillGeneralDefaults() override;
    void FillCodeWordCountDefaults() override;
    const EGPDefaultTable &PaperMetaDataDefaults() const override;
    const EGPDefaultTable &GeneralDefaults() const override;
    const EGPDefaultTable &CodeWordCountDefaults() const override;

protected:
    void EnsureDefaultsFilled() override;
};
