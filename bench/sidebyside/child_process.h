// One renderer configuration in a child process of this program: started with its thread
// count in the environment (the libraries read it once, when they load), then asked for one
// measurement at a time so that only one renderer works at any moment.
#pragma once

#include "pipe_lines.h"
#include "protocol.h"

#include <sys/types.h>

#include <memory>
#include <string>

namespace sidebyside
{

struct Config
{
    std::string renderer; // spryte, llvmpipe, sdl or ceiling
    unsigned threads = 1;
};

// The descriptors a child reads its requests from and writes its answers to.
constexpr int kChildRequestFd = 3, kChildAnswerFd = 4;

class ChildProcess
{
public:
    explicit ChildProcess(Config config) : config_(std::move(config)) {}
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Runs this program again as the child; false with `problem` set when it cannot.
    bool Start(std::string& problem);
    // Waits for the child's first line; false with `problem` set when it could not set up.
    bool AwaitReady(std::string& problem);
    // One measurement; a child that went away, or did not answer in a time far beyond what the
    // request asks for (it is ended then), answers with a failure.
    MeasureResult Ask(const MeasureRequest& request);
    // Tells the child to end and waits for it.
    void Stop();

    const Config& config() const { return config_; }
    const std::string& description() const { return description_; }
    bool alive() const { return pid_ > 0 && !gone_; }
    // CPU seconds the child has used so far, all its threads; negative when unknown.
    double CpuSeconds() const;

private:
    // Ends a child that does not answer.
    void Kill();

    Config config_;
    pid_t pid_ = -1;
    int requests_ = -1, answers_ = -1;
    std::unique_ptr<LineReader> reader_;
    std::string description_;
    bool gone_ = false;
};

} // namespace sidebyside
