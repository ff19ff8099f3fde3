/*
 * Keeps parameter records as a contiguous run of views, with refs pointing at inlineRefs for a
 * short list and at moreRefs for a longer one. Records added through Append are also owned here,
 * while a copied list owns all of its records.
 */
#include "params/ParamList.h"

#include <algorithm>

#include "params/PMPGenParamException.h"

ParamList::ParamList(const ParamList &other) {
    Reserve(other.count);
    owned.reserve(other.count);
    for (const PMPGenParamRef &record : other)
        Append(PMPGenParamValue(record));
}

// The views stay valid because the records are held by pointer: moving the vector does not move
// them.
ParamList::ParamList(ParamList &&other) noexcept : owned(std::move(other.owned)) { TakeRefs(other); }

ParamList &ParamList::operator=(const ParamList &other) {
    if (this != &other) {
        ParamList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ParamList &ParamList::operator=(ParamList &&other) noexcept {
    if (this != &other) {
        TakeRefs(other);
        owned = std::move(other.owned);
        // A moved-from vector assigned this way has no promised content, so it is emptied
        // explicitly.
        other.owned.clear();
    }
    return *this;
}

void ParamList::TakeRefs(ParamList &other) noexcept {
    count = other.count;
    // Inline views must be copied and refs aimed at this object's own array; the vector's storage
    // can simply be taken over.
    if (count > kInlineRefs) {
        moreRefs = std::move(other.moreRefs);
        refs = moreRefs.data();
    } else {
        moreRefs.clear();
        std::copy(other.inlineRefs, other.inlineRefs + count, inlineRefs);
        refs = inlineRefs;
    }
    other.moreRefs.clear();
    other.count = 0;
    other.refs = other.inlineRefs;
}

void ParamList::Reserve(size_t n) {
    if (n > kInlineRefs)
        moreRefs.reserve(n);
}

void ParamList::Append(PMPGenParamValue record) {
    owned.push_back(std::make_unique<PMPGenParamValue>(std::move(record)));
    Push(owned.back()->Ref());
}

void ParamList::PushBeyondInline(PMPGenParamRef ref) {
    // On the first overflow the inline views are copied over, so that iteration still sees one
    // unbroken array.
    if (count == kInlineRefs)
        moreRefs.assign(inlineRefs, inlineRefs + count);
    moreRefs.push_back(ref);
    // Set again after each push, since growth may have moved the storage.
    refs = moreRefs.data();
    ++count;
}

// A linear search by exact name; of duplicates, the first wins.
ParamList::const_iterator ParamList::Find(std::string_view name) const {
    const const_iterator last = end();
    for (const_iterator it = begin(); it != last; ++it)
        if (it->NameRef() == name)
            return it;
    return last;
}

PMPGenParamValue ParamList::Get(std::string_view name) const {
    const const_iterator found = Find(name);
    if (found == end())
        throw PMPGenParamException{kParamMissing};
    return PMPGenParamValue(*found);
}
