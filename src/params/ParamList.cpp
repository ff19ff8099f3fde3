#include "params/ParamList.h"

#include <algorithm>

#include "params/PMPGenParamException.h"

ParamList::ParamList(const ParamList &other) {
    Reserve(other.count);
    owned.reserve(other.count);
    for (const PMPGenParamRef &record : other)
        Append(PMPGenParamValue(record));
}

ParamList::ParamList(ParamList &&other) noexcept
    : moreRefs(std::move(other.moreRefs)), count(other.count), owned(std::move(other.owned)) {
    if (moreRefs.empty())
        std::copy(other.inlineRefs, other.inlineRefs + count, inlineRefs);
    other.moreRefs.clear();
    other.count = 0;
}

ParamList &ParamList::operator=(const ParamList &other) {
    if (this != &other) {
        ParamList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ParamList &ParamList::operator=(ParamList &&other) noexcept {
    if (this != &other) {
        moreRefs = std::move(other.moreRefs);
        count = other.count;
        owned = std::move(other.owned);
        if (moreRefs.empty())
            std::copy(other.inlineRefs, other.inlineRefs + count, inlineRefs);
        other.moreRefs.clear();
        other.owned.clear();
        other.count = 0;
    }
    return *this;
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
    if (moreRefs.empty())
        moreRefs.assign(inlineRefs, inlineRefs + count);
    moreRefs.push_back(ref);
    ++count;
}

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
