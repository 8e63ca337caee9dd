#include "cli/interrupt_watch.h"

#include <cstdlib>

#include "base/atomic_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>
#endif

namespace lumivane {
namespace {

constexpr int SIGNAL_EXIT_BASE = 128;
constexpr int CTRL_C_EXIT_STATUS = 130;

std::atomic<bool>* watched_flag = nullptr;
Ort::RunOptions* watched_run_options = nullptr;
std::atomic<int> exit_status{CTRL_C_EXIT_STATUS};

// The first request cancels the running work; a second one ends the process without waiting,
// removing the temporary file of a save in progress first.
void request_stop(int status) {
    if (watched_flag->exchange(true)) {
        remove_unfinished_files();
        std::_Exit(status);
    }
    exit_status = status;
    watched_run_options->SetTerminate();
}

#ifdef _WIN32
BOOL WINAPI on_console_event(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        request_stop(CTRL_C_EXIT_STATUS);
        return TRUE;
    }
    return FALSE;
}
#else
sigset_t interrupt_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}
#endif

}  // namespace

void block_interrupts() {
#ifndef _WIN32
    const sigset_t signals = interrupt_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
#endif
}

void watch_interrupts(std::atomic<bool>& cancel_requested, Ort::RunOptions& run_options) {
    watched_flag = &cancel_requested;
    watched_run_options = &run_options;
#ifdef _WIN32
    SetConsoleCtrlHandler(on_console_event, TRUE);
#else
    std::thread([] {
        const sigset_t signals = interrupt_signals();
        for (;;) {
            int signal_number = 0;
            if (sigwait(&signals, &signal_number) == 0) {
                request_stop(SIGNAL_EXIT_BASE + signal_number);
            }
        }
    }).detach();
#endif
}

int interrupted_exit_status() {
    return exit_status;
}

}  // namespace lumivane
