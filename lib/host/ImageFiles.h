#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ImageFormat.h"
#include "ImageWriters.h"
#include "OutputFile.h"
#include "Raster.h"

// The image room's writers and readers in pdf417-encode's terms: an
// OutputStream as the sink, ToolError (FileError for the system's failures)
// for what goes wrong.

// An OutputStream as a writer's sink.
class OutputStreamSink : public ByteSink {
public:
    explicit OutputStreamSink(OutputStream &out) : out(out) {}
    void Write(const void *data, size_t size) override { out.Write(data, size); }

private:
    OutputStream &out;
};

void WriteImage(OutputStream &out, ImageFormat format, const RasterView &image, std::optional<double> ppi);

// Throws ToolError, in the tool's words, for a PNG the writer cannot make;
// what names where the size came from.
void CheckPngSize(int64_t width, int64_t height, const std::string &what);

// The grader's pictures, in pdf417-grade and pdf417-encode alike.
enum class Picture { GradeMap, PrintModel, MarginPlot };

// The format the name of picture's file asks for (FormatFromPath); a
// UsageError in flag's words when it names none that picture is written in.
ImageFormat PictureFormat(Picture picture, const std::string &path, const std::string &flag);

// Readers of what the writers make, to check a written file.
Raster ReadPngFile(const std::string &path);
Raster ReadPbmFile(const std::string &path);
