#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "params/PMPGenParamRef.h"
#include "params/PMPGenParamValue.h"

// The parameters of one encode call, in the host's order: a view of each
// record.  A host's records are read where they lie, so the host keeps them
// alive and unchanged while the list lives; records appended as values are
// the list's own.  A copy owns every record it holds, whoever owned the
// source's.
class ParamList {
public:
    using const_iterator = const PMPGenParamRef *;

    // The unused slots stay unwritten.
    ParamList() {}
    ParamList(const ParamList &other);
    ParamList(ParamList &&other) noexcept;
    ParamList &operator=(const ParamList &other);
    ParamList &operator=(ParamList &&other) noexcept;
    ~ParamList() = default;

    void Reserve(size_t n);
    void Append(PMPGenParamValue record);
    // A host record, checked as PMPGenParamRef::Checked does and read in
    // place from then on.
    void AppendHost(const PMPGenParam &record) { Push(PMPGenParamRef::Checked(record)); }

    // First record with exactly this name (case-sensitive), or end().
    const_iterator Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Find(name) != end(); }
    // A copy of the first record with this name; reason 2 when there is none.
    PMPGenParamValue Get(std::string_view name) const;

    size_t Size() const { return count; }
    bool Empty() const { return count == 0; }
    const PMPGenParamRef &operator[](size_t i) const { return begin()[i]; }
    const_iterator begin() const { return refs; }
    const_iterator end() const { return refs + count; }

private:
    void Push(PMPGenParamRef ref) {
        if (count < kInlineRefs)
            inlineRefs[count++] = ref;
        else
            PushBeyondInline(ref);
    }
    void PushBeyondInline(PMPGenParamRef ref);
    // Takes the other's views over, leaving it empty.
    void TakeRefs(ParamList &other) noexcept;

    // Lists of ordinary length keep their views in the list itself; a longer
    // one moves them all to moreRefs, which is empty until then, for good.
    static constexpr size_t kInlineRefs = 32;
    PMPGenParamRef inlineRefs[kInlineRefs];
    std::vector<PMPGenParamRef> moreRefs;
    size_t count = 0;
    const PMPGenParamRef *refs = inlineRefs; // inlineRefs or moreRefs' own
    // The records appended as values, each where it was first put, so that
    // moving the list keeps every view valid.
    std::vector<std::unique_ptr<PMPGenParamValue>> owned;
};
