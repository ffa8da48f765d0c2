#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <platform/View.h>

namespace platform {

class AuthorizationView;

// Authorization flags, with the platform's numeric values.
enum AuthorizationFlags : std::uint32_t {
    AuthorizationFlagDefaults = 0,
    AuthorizationFlagInteractionAllowed = 1,
    AuthorizationFlagExtendRights = 2,
    AuthorizationFlagPartialRights = 4,
    AuthorizationFlagDestroyRights = 8,
    AuthorizationFlagPreAuthorize = 16,
};

// Receives the lock view's reports after it was unlocked or locked.
class AuthorizationViewDelegate {
public:
    virtual ~AuthorizationViewDelegate() = default;
    virtual void authorizationViewDidAuthorize(AuthorizationView& view) = 0;
    virtual void authorizationViewDidDeauthorize(AuthorizationView& view) = 0;
};

// The lock button that guards a right.
class AuthorizationView : public View {
public:
    std::string className() const override { return "SFAuthorizationView"; }
    void addSubview(const std::shared_ptr<View>&) override {}

    // The right's name as a NUL-terminated 8-bit string.
    virtual void setString(const char* rightName) = 0;
    virtual void setFlags(std::uint32_t flags) = 0;
    // The view does not keep its delegate alive.
    virtual void setDelegate(std::weak_ptr<AuthorizationViewDelegate> delegate) = 0;
    // Locks the view; the delegate then receives authorizationViewDidDeauthorize.
    virtual bool deauthorize(const std::shared_ptr<Object>& sender) = 0;
};

}  // namespace platform
