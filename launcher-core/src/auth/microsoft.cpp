/*
 * Sends the sign-in requests and keeps the state they share: the offset between our clock and the
 * services', and the held device identity. `send` refreshes the offset from an answer with a
 * readable date, `service_now` applies it, and `held_device` judges expiry by that corrected time.
 * The offset is atomic and the device sits behind a lock, since const methods change both.
 */
#include "auth/microsoft.hpp"

#include "auth/failure.hpp"
#include "net/addresses.hpp"
#include "platform/build_settings.hpp"

namespace orvane_core::auth {

namespace http = orvane::http;
using namespace std::chrono_literals;

namespace {

/// A device identity this close to its end is renewed rather than used.
constexpr auto device_margin = 60s;

} // namespace

Microsoft::Microsoft(net::Network network)
    : Microsoft(std::move(network), std::string(orvane::build::sign_in_client_id()),
                std::string(orvane::build::sign_in_title_id())) {}

Microsoft::Microsoft(net::Network network, std::string client_id, std::string title_id)
    : network_(std::move(network)), client_id_(std::move(client_id)),
      title_id_(std::move(title_id)) {}

std::string Microsoft::redirect_uri() const {
    return net::addresses().microsoft_login + "/oauth20_desktop.srf";
}

http::Response Microsoft::send(const http::Request& request) const {
    const auto response = [&] {
        try {
            return network_.client().send(request);
        } catch (const std::exception&) {
            throw failure::Unreachable(orvane::current_error().message(), std::current_exception());
        }
    }();
    if (const auto date = response.header("date")) {
        if (const auto server = orvane::parse_http_date(*date)) {
            // The offset is floored to whole seconds: a server 2.6 seconds ahead gives 2, and one
            // 0.4 seconds behind gives -1.
            const auto offset = std::chrono::floor<std::chrono::seconds>(
                *server - std::chrono::system_clock::now());
            clock_offset_seconds_ = offset.count();
        }
    }
    return response;
}

orvane::SystemTime Microsoft::service_now() const {
    return std::chrono::system_clock::now() + clock_offset();
}

std::optional<Device> Microsoft::held_device() const {
    auto device = device_.lock();
    // A token ending at 12:10:00 is handed out until just before 12:09:00. The caller gets a copy
    // that shares the key, so a later `forget_device` does not take it away.
    if (*device && (*device)->not_after - device_margin > service_now()) return *device;
    return std::nullopt;
}

void Microsoft::keep_device(Device device) const {
    *device_.lock() = std::move(device);
}

void Microsoft::forget_device() const {
    device_.lock()->reset();
}

} // namespace orvane_core::auth
