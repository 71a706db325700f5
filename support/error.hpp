#pragma once

#include <cerrno>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace orvane {

/// The one exception type: a sentence for the player, and the error that caused it.
///
/// `text()` joins the sentence and every cause with ": ", which is what the command layer
/// returns and the interface shows. Subclasses exist only where a caller must tell failures
/// apart; a cause keeps its dynamic type, so `find<T>()` sees through added context.
class Error : public std::exception {
public:
    explicit Error(std::string message);
    Error(std::string message, std::exception_ptr cause);

    /// The sentence of this error alone.
    const std::string& message() const noexcept { return message_; }
    /// The sentences of the causes, nearest first.
    std::vector<std::string> causes() const;
    /// The sentence and all causes joined with ": ".
    const std::string& text() const noexcept { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }
    const std::exception_ptr& cause() const noexcept { return cause_; }

    /// The first error of type `T` in this chain, this one included; null when there is none.
    template <class T>
    const T* find() const;

private:
    std::string message_;
    std::exception_ptr cause_;
    std::string text_;
};

/// The error of a system call or library that reports an `std::error_code`.
Error system_error(std::error_code code);
/// The error of a failed system call that left its reason in `errno`.
Error errno_error(int code = errno);
/// `message`, caused by the error of a failed system call.
Error errno_error(std::string message, int code = errno);

/// True when `code` means "no such file or directory": the one failure that means absent.
bool is_not_found(std::error_code code) noexcept;

/// The exception being handled, as an `Error`: a system error (a file-system error among
/// them) becomes its reason alone, any other exception keeps its `what()`.
Error current_error();

/// `Error(message)` with the exception being handled as its cause.
[[noreturn]] void rethrow_with_context(std::string message);

/// Runs `work`; an error escaping it becomes the cause of an error saying `message`.
template <class Work>
decltype(auto) with_context(std::string message, Work&& work) {
    try {
        return std::forward<Work>(work)();
    } catch (...) {
        rethrow_with_context(std::move(message));
    }
}

/// Runs `work`; an error escaping it becomes one with its top sentence alone, its causes
/// dropped.
template <class Work>
decltype(auto) with_top_sentence(Work&& work) {
    try {
        return std::forward<Work>(work)();
    } catch (const Error& error) {
        throw Error(error.message());
    }
}

template <class T>
const T* Error::find() const {
    if (const auto* self = dynamic_cast<const T*>(this)) return self;
    auto next = cause_;
    while (next) {
        try {
            std::rethrow_exception(next);
        } catch (const T& found) {
            return &found; // the exception object lives as long as `cause_`
        } catch (const Error& other) {
            next = other.cause_;
        } catch (...) {
            return nullptr;
        }
    }
    return nullptr;
}

} // namespace orvane
