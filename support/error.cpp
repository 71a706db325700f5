#include "support/error.hpp"

#include <cstring>

namespace orvane {

namespace {

std::string sentence_of(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.text();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

} // namespace

Error::Error(std::string message) : message_(std::move(message)), text_(message_) {}

Error::Error(std::string message, std::exception_ptr cause)
    : message_(std::move(message)), cause_(std::move(cause)), text_(message_) {
    if (cause_) text_ += ": " + sentence_of(cause_);
}

std::vector<std::string> Error::causes() const {
    std::vector<std::string> result;
    auto next = cause_;
    while (next) {
        try {
            std::rethrow_exception(next);
        } catch (const Error& e) {
            result.push_back(e.message());
            next = e.cause();
        } catch (const std::exception& e) {
            result.emplace_back(e.what());
            next = nullptr;
        } catch (...) {
            result.emplace_back("Unknown error");
            next = nullptr;
        }
    }
    return result;
}

Error system_error(std::error_code code) {
    return Error(code.message());
}

Error errno_error(int code) {
    return Error(std::strerror(code));
}

Error errno_error(std::string message, int code) {
    return Error(std::move(message), std::make_exception_ptr(errno_error(code)));
}

bool is_not_found(std::error_code code) noexcept {
    return code == std::errc::no_such_file_or_directory;
}

Error current_error() {
    try {
        throw;
    } catch (const Error& e) {
        return e;
    } catch (const std::exception& e) {
        return Error(e.what());
    } catch (...) {
        return Error("Unknown error");
    }
}

void rethrow_with_context(std::string message) {
    throw Error(std::move(message), std::current_exception());
}

} // namespace orvane
