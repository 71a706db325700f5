#include "support/error.hpp"

#include <cstring>

namespace orvane {

namespace {

/// The sentence of the exception being handled, which is not an `Error`. A system error (a
/// file-system error among them) gives its reason alone: its own text spells out the operation
/// and every path, which are the program's, not the player's.
std::string foreign_sentence() {
    try {
        throw;
    } catch (const std::system_error& e) {
        return e.code().message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

std::string sentence_of(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.text();
    } catch (...) {
        return foreign_sentence();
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
        } catch (...) {
            result.push_back(foreign_sentence());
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
    } catch (...) {
        return Error(foreign_sentence());
    }
}

void rethrow_with_context(std::string message) {
    throw Error(std::move(message), std::current_exception());
}

} // namespace orvane
