#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <gio/gio.h>

#include <platform/AuthorizationView.h>

#include "NativeWidget.h"

namespace platform::linux_backend {

// The lock of a right: a button over the polkit permission whose action id is the right's
// name. The view starts locked and is unlocked only by the user's press on the lock, which
// asks polkit with interaction allowed (it may answer at once, or after the desktop's
// authentication dialog): a right that polkit would grant without asking (root, a rule that
// says yes) never opens the lock by itself. An open lock always offers to lock again, which
// locks the view also where polkit cannot give the right back. The button never hides, so
// the controls around it keep their places. When polkit cannot be asked (no system bus, no
// daemon, an action it does not know) the view stays locked for good, its button insensitive
// with the reason as tooltip, and one log line names the right and the reason.
class AuthorizationViewGtk : public AuthorizationView, public NativeWidget {
public:
    // Hands over the permission for a right (a new reference), or none with the reason.
    using PermissionReady = std::function<void(GPermission* permission, const std::string& reason)>;
    // Makes the permission for a right and answers later, on the main context.
    using PermissionFactory = std::function<void(const std::string& rightName, PermissionReady ready)>;

    // Over polkit's permissions.
    AuthorizationViewGtk();
    explicit AuthorizationViewGtk(PermissionFactory factory);
    ~AuthorizationViewGtk() override;

    // Asks for the right's permission in the background; the view is locked meanwhile.
    void setString(const char* rightName) override;
    // Without AuthorizationFlagInteractionAllowed the user cannot unlock the view.
    void setFlags(std::uint32_t flags) override;
    void setDelegate(std::weak_ptr<AuthorizationViewDelegate> delegate) override { m_delegate = std::move(delegate); }
    // Locks the view and reports it, also when it was locked already; a right that the unlock
    // obtained is given back in the background (a failure to give it back is logged). An
    // unlock still being asked is overtaken. Always true: the view is locked.
    bool deauthorize(const std::shared_ptr<Object>& sender) override;

    GtkWidget* gtkWidget() override { return m_lockButton; }
    GtkWidget* lockButton() const { return m_lockButton; }
    const std::string& rightName() const { return m_rightName; }

    enum class State { NoRight, Asking, Ready, Unavailable };
    State state() const { return m_state; }
    bool isUnlocked() const { return m_unlocked; }
    // Why the view cannot be unlocked, when the permission could not be had.
    const std::string& unavailableReason() const { return m_unavailableReason; }

private:
    // One outstanding question (the permission, or an unlock). Questions are never cancelled:
    // polkit shares one connection to its authority between them, and cancelling one can
    // leave the next unanswered. A replaced or destroyed view detaches instead, and the
    // answer is then dropped.
    struct PendingRequest {
        AuthorizationViewGtk* view;
        // An unlock that a lock overtook: its answer opens nothing, and a right it obtained
        // is given back.
        bool overtaken = false;
    };

    static void onClicked(GtkButton*, gpointer self);
    static void onAllowedChanged(GObject*, GParamSpec*, gpointer self);
    static void onUnlockAnswered(GObject* source, GAsyncResult* result, gpointer request);
    void permissionReady(GPermission* permission, const std::string& reason);
    void unlock();
    void lock();
    // Gives back, in the background, a right that an unlock of this view obtained.
    void giveBack();
    void dropPermission();
    void becomeUnavailable(const std::string& reason);
    void update();
    void report(bool unlocked);

    PermissionFactory m_factory;
    GtkWidget* m_lockButton;
    GtkWidget* m_lockImage;  // owned by m_lockButton
    std::string m_rightName;
    std::uint32_t m_flags = 0;
    std::weak_ptr<AuthorizationViewDelegate> m_delegate;
    GPermission* m_permission = nullptr;
    PendingRequest* m_pendingPermission = nullptr;  // each owned by its outstanding callback
    PendingRequest* m_unlocking = nullptr;
    State m_state = State::NoRight;
    bool m_unlocked = false;
    // Whether the open lock holds a right that its unlock obtained and that polkit can take
    // back (a kept authentication); one that polkit grants anyway (root, a rule) cannot be.
    bool m_obtained = false;
    std::string m_unavailableReason;
    std::string m_refusal;  // why the last unlock did not succeed
};

}  // namespace platform::linux_backend
