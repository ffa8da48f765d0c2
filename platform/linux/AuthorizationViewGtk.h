#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <gio/gio.h>

#include <platform/AuthorizationView.h>

#include "NativeWidget.h"

namespace platform::linux_backend {

// The lock of a right: a GtkLockButton over the polkit permission whose action id is the
// right's name. The view starts locked. When polkit cannot be asked (no system bus, no
// daemon, an action it does not know) the view stays locked for good, its button insensitive
// with the reason as tooltip, and one log line names the right and the reason.
class AuthorizationViewGtk : public AuthorizationView, public NativeWidget {
public:
    AuthorizationViewGtk();
    ~AuthorizationViewGtk() override;

    // Asks polkit for the permission in the background; the view is locked until it answers.
    void setString(const char* rightName) override;
    // Without AuthorizationFlagInteractionAllowed the user cannot unlock the view.
    void setFlags(std::uint32_t flags) override;
    void setDelegate(std::weak_ptr<AuthorizationViewDelegate> delegate) override { m_delegate = std::move(delegate); }
    // Gives the permission back when held, then reports the lock, also when already locked.
    // False when the permission could not be given back and the view stays unlocked.
    bool deauthorize(const std::shared_ptr<Object>& sender) override;

    GtkWidget* gtkWidget() override { return m_widget; }
    GtkWidget* lockButton() const { return m_lockButton; }
    const std::string& rightName() const { return m_rightName; }

    enum class State { NoRight, Asking, Ready, Unavailable };
    State state() const { return m_state; }
    bool isUnlocked() const;
    // Why the view cannot be unlocked, when polkit could not be asked.
    const std::string& unavailableReason() const { return m_unavailableReason; }

private:
    // One outstanding question to polkit. It is never cancelled: polkit shares one connection
    // to its authority between questions, and cancelling one can leave the next unanswered.
    // A replaced or destroyed view detaches instead, and the answer is then dropped.
    struct PendingRequest {
        AuthorizationViewGtk* view;
    };

    static void onPermissionReady(GObject* source, GAsyncResult* result, gpointer request);
    static void onAllowedChanged(GObject*, GParamSpec*, gpointer self);
    void dropPermission();
    void becomeUnavailable(const std::string& reason);
    void updateSensitivity();
    void report(bool unlocked);

    GtkWidget* m_widget;      // a box around the lock button, so its sensitivity is ours
    GtkWidget* m_lockButton;  // owned by m_widget
    std::string m_rightName;
    std::uint32_t m_flags = 0;
    std::weak_ptr<AuthorizationViewDelegate> m_delegate;
    GPermission* m_permission = nullptr;
    // Shown while no right can be asked about: a permission that is never granted, so the lock
    // button stays visible and locked.
    GPermission* m_placeholder = nullptr;
    PendingRequest* m_pending = nullptr;  // owned by the outstanding callback
    State m_state = State::NoRight;
    std::string m_unavailableReason;
    bool m_lockRequested = false;
    bool m_releasing = false;
};

}  // namespace platform::linux_backend
