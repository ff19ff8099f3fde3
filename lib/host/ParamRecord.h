#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zephrin_pmp.h"

// One parameter record as the tool means to send it: a value type that can be
// edited, printed and compared, turned into host records only at the end.
struct ParamRecord {
    std::string name;
    int32_t tag = 0;
    PMPGenValue value{};
    std::string bytes; // the value of a tag 11 record

    static ParamRecord Short(std::string name, uint16_t v);
    static ParamRecord Int(std::string name, int32_t v);
    static ParamRecord UInt(std::string name, uint32_t v);
    static ParamRecord Double(std::string name, double v);
    static ParamRecord Bytes(std::string name, std::string v);
};

// NAME:TYPE=VALUE, TYPE one of short, int, uint, double, bytes or a numeric
// tag.  Throws UsageError.
ParamRecord ParseParamRecord(const std::string &text);

// The NAME:TYPE=VALUE text that parses back to the same record.
std::string FormatParamRecord(const ParamRecord &param);

// "double (tag 9)", "tag 5" for tags without a name.
std::string DescribeTag(int32_t tag);

// The host's records for these params.  They point into the params' byte
// strings, so the params must outlive them and stay unchanged.
std::vector<PMPGenParam> ToRecords(const std::vector<ParamRecord> &params);

// The first record with this exact name, or null: the plug-in's own lookup rule.
const ParamRecord *FindParam(const std::vector<ParamRecord> &params, const std::string &name);
