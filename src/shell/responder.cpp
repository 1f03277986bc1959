#include "core/format.h"
#include "core/json.h"
#include "shell/shell.h"

namespace vorlane {

Responder::Responder(Send send) : m_send(std::move(send)) {}

Responder& Responder::operator=(Responder&& other) noexcept {
    if (this != &other) {
        if (m_send) reject("The call was dropped before it was answered");
        m_send = std::move(other.m_send);
        other.m_send = nullptr;
    }
    return *this;
}

Responder::~Responder() {
    if (m_send) reject("The call was dropped before it was answered");
}

void Responder::resolve(const PageJson& value) {
    if (!m_send) return;
    auto send = std::move(m_send);
    m_send = nullptr;
    send(true, compact_json(value));
}

void Responder::resolve_json(std::string json_text) {
    if (!m_send) return;
    auto send = std::move(m_send);
    m_send = nullptr;
    send(true, std::move(json_text));
}

void Responder::reject(const std::string& error) {
    if (!m_send) return;
    auto send = std::move(m_send);
    m_send = nullptr;
    std::string text;
    append_json_string(text, error);
    send(false, std::move(text));
}

std::string command_not_found_text(std::string_view command) {
    return fill("Command {} not found", std::string(command));
}

std::string nested_too_deep_text(std::string_view command) {
    return fill("invalid args for command `{}`: nested too deeply (more than {} levels)",
                std::string(command), std::to_string(kMaxArgumentDepth));
}

std::string call_too_large_text(std::string_view command) {
    return fill("invalid args for command `{}`: too large (more than {} bytes)", std::string(command),
                std::to_string(kMaxCallBytes));
}

}  // namespace vorlane
