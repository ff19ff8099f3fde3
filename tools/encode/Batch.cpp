#include "Batch.h"

#include <signal.h>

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

#include "Capacity.h"
#include "EncodeSession.h"
#include "Interrupts.h"
#include "MessageInput.h"
#include "OutputPattern.h"
#include "Progress.h"
#include "ToolErrors.h"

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

} // namespace

int RunBatch(const Options &o, const RecordPlan &plan) {
    const OutputPattern pattern(o.outputPattern.value_or(kDefaultPattern));
    const ImageFormat format = PatternFormat(o, pattern);
    const bool oneFolder = FolderOf(pattern.Format(1)) == FolderOf(pattern.Format(2));
    const EncodeSession session(o, plan);
    LineReader reader(*o.batch);
    const std::string capacity = CapacityText(
        MeasureCapacity(session.Encoder(), plan.Level().value_or(o.settings.ecc)));

    Progress progress(stderr);
    size_t written = 0;
    std::vector<long> failedLines;
    std::set<int32_t> explained; // each status's details once, not on every line
    std::string stoppedBy;       // why the batch ended early
    size_t notTried = 0;
    {
        Pipeline pipeline(reader, session, pattern, format, o.jobs.value_or(DefaultJobs()),
                          InputTooLargeText() + "; " + capacity);
        bool bomNoted = false;
        while (std::unique_ptr<Task> task = pipeline.Next()) {
            if (reader.ByteOrderMarkDropped() && !bomNoted) {
                progress.Clear();
                std::fprintf(stderr,
                             "pdf417-encode: note: %s begins with a UTF-8 byte-order mark, which is not part "
                             "of line 1: dropped\n",
                             o.batch->c_str());
                bomNoted = true;
            }
            EncodeResult &result = task->result;
            result.Commit();
            progress.Clear();
            for (const std::string &w : result.warnings)
                std::fprintf(stderr, "pdf417-encode: %s\n", w.c_str());
            for (const std::string &n : result.notes)
                std::fprintf(stderr, "pdf417-encode: %s\n", n.c_str());
            if (!result.Failed()) {
                ++written;
            } else {
                failedLines.push_back(task->line.number);
                std::string failure = result.error;
                if (result.status) {
                    const bool first = explained.insert(*result.status).second;
                    RecordPlan::FailureContext context;
                    context.capacity = capacity;
                    context.messageBytes = task->line.text.size();
                    failure = "cannot encode: " + plan.ExplainFailure(*result.status, first, context);
                }
                const bool everyLine = result.fileErrno != 0 && EveryLineWouldFail(result.fileErrno, oneFolder);
                if (everyLine)
                    failure += "; the batch stops here, as every later line would fail the same way";
                std::fprintf(stderr, "pdf417-encode: %s line %ld: %s\n", o.batch->c_str(), task->line.number,
                             failure.c_str());
                if (everyLine)
                    stoppedBy = "the batch stopped";
                else if (o.failFast)
                    stoppedBy = "--fail-fast";
                if (!stoppedBy.empty())
                    break;
            }
            progress.Update(written + failedLines.size(), failedLines.size());
        }
        if (InterruptSignal() != 0)
            stoppedBy = std::string("interrupted by ") + (InterruptSignal() == SIGINT    ? "SIGINT"
                                                          : InterruptSignal() == SIGTERM ? "SIGTERM"
                                                                                         : "SIGHUP");
        notTried = pipeline.Stop();
        progress.Clear();
        if (!pipeline.ReadError().empty()) {
            std::fprintf(stderr, "pdf417-encode: %s\n", pipeline.ReadError().c_str());
            stoppedBy = stoppedBy.empty() ? "read error" : stoppedBy;
        }
    }
    // The rest of a file is counted, so that the summary is the same at any -j;
    // a pipe may never end.
    bool restCounted = stoppedBy.empty() || (reader.Regular() && InterruptSignal() == 0);
    if (!stoppedBy.empty() && restCounted) {
        try {
            while (reader.Next())
                ++notTried;
        } catch (const ToolError &) {
            restCounted = false;
        }
    }

    const size_t total = written + failedLines.size() + (restCounted ? notTried : 0);
    std::string summary = "pdf417-encode: batch " + *o.batch + ": " + std::to_string(written) + " of " +
                          std::to_string(total) + " messages written";
    if (!failedLines.empty()) {
        summary += ", " + std::to_string(failedLines.size()) + " failed (line";
        summary += failedLines.size() > 1 ? "s" : "";
        for (size_t i = 0; i < failedLines.size() && i < 10; ++i)
            summary += (i ? ", " : " ") + std::to_string(failedLines[i]);
        summary += failedLines.size() > 10 ? ", ...)" : ")";
    }
    if (!stoppedBy.empty()) {
        if (restCounted)
            summary += ", " + std::to_string(notTried) + " not tried (" + stoppedBy + ")";
        else
            summary += ", the rest of the input not read (" + stoppedBy + ")";
    }
    if (InterruptSignal() != 0) {
        summary = "pdf417-encode: batch " + *o.batch + ": " + stoppedBy + ": " + std::to_string(written) + " image" +
                  (written == 1 ? "" : "s") + " placed, each complete" +
                  (failedLines.empty() ? std::string() : ", " + std::to_string(failedLines.size()) + " failed") +
                  "; the rest of the input was not written";
        std::fprintf(stderr, "%s\n", summary.c_str());
        return 128 + InterruptSignal();
    }
    std::fprintf(stderr, "%s\n", summary.c_str());
    return failedLines.empty() && stoppedBy.empty() ? 0 : 1;
}
