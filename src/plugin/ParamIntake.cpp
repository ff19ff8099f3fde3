/*
 * Turns the host's record array into a list of checked views; a null array is accepted only with
 * count 0.
 */
#include "plugin/ParamIntake.h"

#include "params/PMPGenParamException.h"

ParamList ParamListFromHost(const PMPGenParam *records, uint32_t count) {
    ParamList list;
    if (count == 0)
        return list;
    if (records == nullptr)
        throw PMPGenParamException{kParamMissing};
    list.Reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        list.AppendHost(records[i]);
    return list;
}
