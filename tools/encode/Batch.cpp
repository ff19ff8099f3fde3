#include "Batch.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Capacity.h"
#include "EncodeSession.h"
#include "Interrupts.h"
#include "MessageInput.h"
#include "OutputPattern.h"
#include "Progress.h"
#include "ResultReport.h"
#include "ToolErrors.h"

// Windows' C library has no errno for a quota, which it reports as a full disk.
#ifndef EDQUOT
#define EDQUOT (-1)
#endif

namespace {

constexpr const char *kDefaultPattern = "pdf417-%04d.png";
// Lines read ahead per thread: enough to keep every thread busy, few enough
// that memory does not grow with the input.
constexpr size_t kLinesAheadPerJob = 4;
// How often a wait for the next result looks for an interruption.
constexpr auto kInterruptPoll = std::chrono::milliseconds(50);

ImageFormat PatternFormat(const Options &o, const OutputPattern &pattern) {
    if (o.format)
        return *o.format;
    const std::optional<ImageFormat> f = FormatFromPath(pattern.Format(1));
    if (!f)
        throw UsageError("cannot tell the image format from --output-pattern '" + pattern.Text() +
                         "': end it in .png, .pbm or .svg, or give --format");
    return *f;
}

std::string FolderOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A write failure that every later line would meet as well: a full or
// read-only file system, or, when every file goes to the same folder, a
// folder that is missing or not writable.
bool EveryLineWouldFail(int error, bool oneFolder) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EROFS:
        return true;
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
        return oneFolder;
    default:
        return false;
    }
}

struct Task {
    BatchLine line;
    EncodeResult result;
    bool done = false;
};

// Lines flow from a reader thread through the encoding threads to the caller,
// who takes the results in line order, so that what is printed and which
// files end up in place do not depend on the number of threads.
class Pipeline {
public:
    Pipeline(LineReader &reader, const EncodeSession &session, const OutputPattern &pattern, ImageFormat format,
             int jobs, std::string tooLong)
        : reader(reader), session(session), pattern(pattern), format(format), tooLong(std::move(tooLong)),
          window(kLinesAheadPerJob * static_cast<size_t>(jobs)) {
        readerThread = std::thread([this] { ReadLines(); });
        for (int i = 0; i < jobs; ++i)
            workers.emplace_back([this] { Work(); });
    }

    ~Pipeline() { Stop(); }

    // The next line's result in line order; none at the end of the input or
    // once the run is interrupted.
    std::unique_ptr<Task> Next() {
        std::unique_lock<std::mutex> lock(mutex);
        const auto ready = [this] {
            return (!inFlight.empty() && inFlight.front()->done) || (readDone && inFlight.empty());
        };
        while (!resultReady.wait_for(lock, kInterruptPoll, ready))
            if (InterruptSignal() != 0)
                return nullptr;
        if (inFlight.empty() || InterruptSignal() != 0)
            return nullptr;
        std::unique_ptr<Task> task = std::move(inFlight.front());
        inFlight.pop_front();
        spaceFree.notify_one();
        return task;
    }

    // Ends the threads; the lines read but not yet taken are dropped, their
    // images unplaced.  Returns how many were dropped.
    size_t Stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        reader.Cancel();
        spaceFree.notify_all();
        workReady.notify_all();
        if (readerThread.joinable())
            readerThread.join();
        for (std::thread &w : workers)
            if (w.joinable())
                w.join();
        const size_t dropped = inFlight.size() + readButDropped;
        inFlight.clear();
        readButDropped = 0;
        return dropped;
    }

    // A failure to read the input, once the lines before it are taken.
    const std::string &ReadError() const { return readError; }

private:
    void ReadLines() {
        for (;;) {
            std::optional<BatchLine> line;
            try {
                line = reader.Next();
            } catch (const std::exception &e) {
                const std::lock_guard<std::mutex> lock(mutex);
                readError = e.what();
                line.reset();
            }
            std::unique_lock<std::mutex> lock(mutex);
            if (line && stopping)
                ++readButDropped;
            if (!line || stopping) {
                readDone = true;
                workReady.notify_all();
                resultReady.notify_one();
                return;
            }
            auto task = std::make_unique<Task>();
            task->line = std::move(*line);
            pending.push_back(task.get());
            inFlight.push_back(std::move(task));
            workReady.notify_one();
            spaceFree.wait(lock, [this] { return stopping || inFlight.size() < window; });
        }
    }

    void Work() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            workReady.wait(lock, [this] { return stopping || !pending.empty() || readDone; });
            if (stopping || (pending.empty() && readDone))
                return;
            Task *task = pending.front();
            pending.pop_front();
            lock.unlock();
            if (task->line.tooLong) {
                task->result.error = tooLong;
            } else {
                task->result = session.Encode(task->line.text, pattern.Format(task->line.number), format);
            }
            lock.lock();
            task->done = true;
            if (task == inFlight.front().get())
                resultReady.notify_one();
        }
    }

    LineReader &reader;
    const EncodeSession &session;
    const OutputPattern &pattern;
    const ImageFormat format;
    const std::string tooLong;
    const size_t window;

    std::mutex mutex;
    std::condition_variable workReady;          // a line waits for a thread
    std::condition_variable resultReady;        // the first line in order is done
    std::condition_variable spaceFree;          // the reader may read ahead again
    std::deque<std::unique_ptr<Task>> inFlight; // in line order
    std::deque<Task *> pending;                 // not yet started
    bool readDone = false;
    bool stopping = false;
    size_t readButDropped = 0;
    std::string readError;
    std::thread readerThread;
    std::vector<std::thread> workers;
};

int DefaultJobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

// What a batch came to, for its summary.
struct Tally {
    size_t written = 0;
    std::vector<long> failedLines;
    std::string stoppedBy; // why the batch ended early; empty when it did not
    size_t notTried = 0;   // lines read but not encoded, and the rest of a file
    bool restCounted = true;
};

std::string InterruptedBy() { return "interrupted by " + InterruptName(InterruptSignal()); }

// One batch run: the lines through the pipeline, each result told and put in
// place in line order, and the tally of them.
class BatchRun {
public:
    BatchRun(const Options &o, const RecordPlan &plan)
        : o(o), plan(plan), pattern(o.outputPattern.value_or(kDefaultPattern)), format(PatternFormat(o, pattern)),
          oneFolder(FolderOf(pattern.Format(1)) == FolderOf(pattern.Format(2))), session(o, plan), reader(*o.batch),
          capacity(CapacityText(MeasureCapacity(session.Encoder(), plan.Level().value_or(o.settings.ecc)))) {}

    Tally Run() {
        EncodeLines();
        CountTheRest();
        return tally;
    }

private:
    void EncodeLines() {
        Pipeline pipeline(reader, session, pattern, format, o.jobs.value_or(DefaultJobs()),
                          InputTooLargeText() + "; " + capacity);
        while (std::unique_ptr<Task> task = pipeline.Next()) {
            NoteByteOrderMark();
            if (!Take(*task))
                break;
            progress.Update(tally.written + tally.failedLines.size(), tally.failedLines.size());
        }
        if (InterruptSignal() != 0)
            tally.stoppedBy = InterruptedBy();
        tally.notTried = pipeline.Stop();
        progress.Clear();
        if (!pipeline.ReadError().empty()) {
            Tell(pipeline.ReadError());
            tally.stoppedBy = tally.stoppedBy.empty() ? "read error" : tally.stoppedBy;
        }
    }

    void NoteByteOrderMark() {
        if (!reader.ByteOrderMarkDropped() || bomNoted)
            return;
        progress.Clear();
        Tell("note: " + *o.batch + " begins with a UTF-8 byte-order mark, which is not part of line 1: dropped");
        bomNoted = true;
    }

    // Puts the line's image in place and tells what it came to; false when
    // the batch stops here.
    bool Take(Task &task) {
        EncodeResult &result = task.result;
        result.Commit();
        progress.Clear();
        TellNotes(result);
        PrintReport(result, false,
                    pattern.Format(task.line.number) + ", line " + std::to_string(task.line.number) + ":");
        if (!result.Failed()) {
            ++tally.written;
            return true;
        }
        tally.failedLines.push_back(task.line.number);
        const bool everyLine = result.fileErrno != 0 && EveryLineWouldFail(result.fileErrno, oneFolder);
        std::string failure = Failure(task);
        if (everyLine)
            failure += "; the batch stops here, as every later line would fail the same way";
        Tell(*o.batch + " line " + std::to_string(task.line.number) + ": " + failure);
        if (everyLine)
            tally.stoppedBy = "the batch stopped";
        else if (o.failFast)
            tally.stoppedBy = "--fail-fast";
        return tally.stoppedBy.empty();
    }

    // Each status's details once, not on every line.
    std::string Failure(const Task &task) {
        const EncodeResult &result = task.result;
        const bool first = result.status && explained.insert(*result.status).second;
        RecordPlan::FailureContext context;
        context.capacity = capacity;
        context.messageBytes = task.line.text.size();
        if (result.status == PMP_ENCODER_MESSAGE_TOO_BIG)
            context.fittingPrefix = FittingPrefix(session.Encoder(), plan.Records(), task.line.text);
        return FailureText(result, plan, first, context);
    }

    // The rest of a file is counted, so that the summary is the same at any
    // -j; a pipe may never end.
    void CountTheRest() {
        tally.restCounted = tally.stoppedBy.empty() || (reader.Regular() && InterruptSignal() == 0);
        if (tally.stoppedBy.empty() || !tally.restCounted)
            return;
        try {
            while (reader.Next())
                ++tally.notTried;
        } catch (const ToolError &) {
            tally.restCounted = false;
        }
    }

    const Options &o;
    const RecordPlan &plan;
    const OutputPattern pattern;
    const ImageFormat format;
    const bool oneFolder;
    const EncodeSession session;
    LineReader reader;
    const std::string capacity;
    Progress progress{stderr};
    Tally tally;
    std::set<int32_t> explained;
    bool bomNoted = false;
};

// " (lines 3, 7, ...)": the first ten.
std::string FailedLinesText(const std::vector<long> &lines) {
    std::string text = lines.size() > 1 ? " (lines" : " (line";
    for (size_t i = 0; i < lines.size() && i < 10; ++i)
        text += (i ? ", " : " ") + std::to_string(lines[i]);
    return text + (lines.size() > 10 ? ", ...)" : ")");
}

std::string Summary(const std::string &batch, const Tally &t) {
    const size_t total = t.written + t.failedLines.size() + (t.restCounted ? t.notTried : 0);
    std::string summary = "batch " + batch + ": " + std::to_string(t.written) + " of " + std::to_string(total) +
                          " messages written";
    if (!t.failedLines.empty())
        summary += ", " + std::to_string(t.failedLines.size()) + " failed" + FailedLinesText(t.failedLines);
    if (!t.stoppedBy.empty() && t.restCounted)
        summary += ", " + std::to_string(t.notTried) + " not tried (" + t.stoppedBy + ")";
    else if (!t.stoppedBy.empty())
        summary += ", the rest of the input not read (" + t.stoppedBy + ")";
    return summary;
}

std::string InterruptedSummary(const std::string &batch, const Tally &t) {
    return "batch " + batch + ": " + t.stoppedBy + ": " + std::to_string(t.written) + " image" +
           (t.written == 1 ? "" : "s") + " placed, each complete" +
           (t.failedLines.empty() ? std::string() : ", " + std::to_string(t.failedLines.size()) + " failed") +
           "; the rest of the input was not written";
}

} // namespace

int RunBatch(const Options &o, const RecordPlan &plan) {
    const Tally tally = BatchRun(o, plan).Run();
    if (InterruptSignal() != 0) {
        Tell(InterruptedSummary(*o.batch, tally));
        return 128 + InterruptSignal();
    }
    Tell(Summary(*o.batch, tally));
    return tally.failedLines.empty() && tally.stoppedBy.empty() ? 0 : 1;
}
