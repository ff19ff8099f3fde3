#pragma once

#include <string>

#include "EncodeSession.h"
#include "RecordPlan.h"

// How pdf417-encode tells the user what happened, the same for one message
// and for a batch's lines: on standard error, each line behind its name.

// One line: "pdf417-encode: " and the text.
void Tell(const std::string &text);

// The result's warnings, then its notes, a line each.
void TellNotes(const EncodeResult &result);

// The --grade report, on standard output as pdf417-grade's is, or on standard
// error when the image itself went to standard output; heading, when given,
// is a line before it, and a blank line follows, to part one line's report
// from the next in a batch.
void PrintReport(const EncodeResult &result, bool imageOnStandardOutput, const std::string &heading = {});

// Why a failed result failed: the plug-in's status explained by the records
// (with its details when withDetails), or the file or check that failed.
std::string FailureText(const EncodeResult &result, const RecordPlan &plan, bool withDetails,
                        const RecordPlan::FailureContext &context);
