#pragma once

// The page's commands: recognised by name, arguments read by kind, run on the
// main thread, on a serial worker or as a task, and answered exactly once.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/app_state.h"
#include "app/services.h"

namespace vorlane {

// Runs tasks on threads of their own: a half-hour model pull never holds up a
// two-second status probe.
class TaskRuntime {
public:
    // False when no thread could be started.
    bool spawn(std::function<void()> task);
};

// Runs jobs one after another, in the order posted, on one thread of its own
// (started with the first job). Commands that may wait (the databases, the
// clipboard, the window enumeration) run here so that the main loop never
// waits with them, while one page's write still comes before its next read.
class SerialWorker {
public:
    explicit SerialWorker(std::string thread_name) : m_name(std::move(thread_name)) {}
    // Lets the running job end and drops the jobs still waiting (a dropped
    // job's responder answers that the call was dropped).
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // False when no thread could be started or the worker is stopping; the
    // job is then left with the caller.
    bool post(std::function<void()>& job);

private:
    void run();

    std::string m_name;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

class CommandDispatcher {
public:
    CommandDispatcher(const AppServices& services, TaskRuntime& tasks)
        : m_services(services), m_tasks(tasks) {}
    // The workers end (their waiting calls answered as dropped) before the
    // services they use can go.
    ~CommandDispatcher();

    // Set once the set-up has created the state; calls before answer failures.
    void set_state(std::shared_ptr<AppState> state);
    std::shared_ptr<AppState> state() const;

    // The shell's command handler (main thread).
    bool handle_invoke(Invocation& call);

    // Exit, as the quit command and the tray ask for it.
    std::function<void()> on_quit;

private:
    const AppServices& m_services;
    TaskRuntime& m_tasks;
    mutable std::mutex m_state_lock;
    std::shared_ptr<AppState> m_state;
    // One per purpose: user data and the dictionary; the clipboard and the
    // swap; the enumeration of other applications' windows.
    SerialWorker m_data{"vorlane-data"};
    SerialWorker m_clipboard{"vorlane-clip"};
    SerialWorker m_system{"vorlane-system"};
};

// The failure of a call that needs the state before the set-up stored it.
std::string state_not_managed_text(std::string_view command);

}  // namespace vorlane
