#pragma once

// The page's commands: recognised by name, arguments read by kind, run on the
// main thread or as a task, and answered exactly once.

#include <atomic>
#include <memory>
#include <mutex>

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

class CommandDispatcher {
public:
    CommandDispatcher(const AppServices& services, TaskRuntime& tasks)
        : m_services(services), m_tasks(tasks) {}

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
};

// The failure of a call that needs the state before the set-up stored it.
std::string state_not_managed_text(std::string_view command);

}  // namespace vorlane
