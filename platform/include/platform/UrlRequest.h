#pragma once

#include <optional>

#include <platform/Url.h>

namespace platform {

// A plain request for a URL: no method, header, body, cache policy or time-out of its own.
// A request made from no URL (a string that did not parse) carries none.
class UrlRequest {
public:
    static UrlRequest requestWithURL(std::optional<Url> url) { return UrlRequest(std::move(url)); }
    const std::optional<Url>& URL() const { return m_url; }

private:
    explicit UrlRequest(std::optional<Url> url) : m_url(std::move(url)) {}
    std::optional<Url> m_url;
};

}  // namespace platform
