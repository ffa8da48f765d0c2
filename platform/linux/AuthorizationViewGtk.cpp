/*
 * Shows one polkit right as a lock button and tells a delegate when it is unlocked or locked.
 * setString() starts an asynchronous request, and onPermissionReady() either adopts the permission
 * or makes the view unavailable. From then on changes of the permission's "allowed" property
 * arrive in onAllowedChanged(), while deauthorize() gives the right back. Both places that release
 * the permission set m_releasing meanwhile, so that the change they cause is not reported as if it
 * came from outside.
 */
#include "AuthorizationViewGtk.h"

#include <polkit/polkit.h>

#include <platform/Log.h>

namespace platform::linux_backend {

AuthorizationViewGtk::AuthorizationViewGtk()
    : m_widget(GTK_WIDGET(g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0))))
    , m_lockButton(gtk_lock_button_new(nullptr))
    , m_placeholder(G_PERMISSION(g_simple_permission_new(FALSE)))
{
    gtk_lock_button_set_permission(GTK_LOCK_BUTTON(m_lockButton), m_placeholder);
    gtk_box_pack_start(GTK_BOX(m_widget), m_lockButton, FALSE, FALSE, 0);
    updateSensitivity();
}

AuthorizationViewGtk::~AuthorizationViewGtk()
{
    // Comes first because it still uses the lock button and the placeholder, which the lines below
    // let go.
    dropPermission();
    g_object_unref(m_widget);
    g_object_unref(m_placeholder);
}

void AuthorizationViewGtk::dropPermission()
{
    if (m_pending) {
        // The callback still comes and frees the request; the null view tells it to discard the
        // answer.
        m_pending->view = nullptr;
        m_pending = nullptr;
    }
    if (m_permission) {
        // Others may hold references to the permission, so it can live on after the unref and
        // would then notify a deleted view.
        g_signal_handlers_disconnect_by_data(m_permission, this);
        gtk_lock_button_set_permission(GTK_LOCK_BUTTON(m_lockButton), m_placeholder);
        g_object_unref(m_permission);
        m_permission = nullptr;
    }
}

void AuthorizationViewGtk::setString(const char* rightName)
{
    // Read before dropPermission() clears it: giving up an unlocked right has to be reported as a
    // lock, while a view that was locked stays quiet.
    const bool wasUnlocked = isUnlocked();
    dropPermission();
    m_rightName = rightName ? rightName : "";
    m_unavailableReason.clear();
    // With a null or empty name the view stays in this state and polkit is not asked.
    m_state = State::NoRight;
    if (!m_rightName.empty()) {
        m_state = State::Asking;
        m_pending = new PendingRequest{this};
        // No subject: polkit asks about this process.
        polkit_permission_new(m_rightName.c_str(), nullptr, nullptr, onPermissionReady, m_pending);
    }
    updateSensitivity();
    if (wasUnlocked)
        report(false);
}

void AuthorizationViewGtk::setFlags(std::uint32_t flags)
{
    m_flags = flags;
    updateSensitivity();
}

void AuthorizationViewGtk::onPermissionReady(GObject*, GAsyncResult* result, gpointer data)
{
    auto* request = static_cast<PendingRequest*>(data);
    AuthorizationViewGtk* self = request->view;
    delete request;
    GError* error = nullptr;
    // Called for a detached view too, since the result may hold a permission or an error that has
    // to be freed.
    GPermission* permission = polkit_permission_new_finish(result, &error);
    if (!self) {
        if (permission)
            g_object_unref(permission);
        g_clear_error(&error);
        return;
    }
    self->m_pending = nullptr;
    if (!permission) {
        self->becomeUnavailable(error ? error->message : "polkit gave no answer");
        if (error)
            g_error_free(error);
        return;
    }
    // Takes over the reference from the finish call; dropPermission() releases it.
    self->m_permission = permission;
    self->m_state = State::Ready;
    g_signal_connect(permission, "notify::allowed", G_CALLBACK(onAllowedChanged), self);
    gtk_lock_button_set_permission(GTK_LOCK_BUTTON(self->m_lockButton), permission);
    // A right already held (a kept authentication) is given back when the view was locked in
    // the meantime; one that cannot be given back counts as unlocked.
    if (g_permission_get_allowed(permission) && self->m_lockRequested && g_permission_get_can_release(permission)) {
        self->m_releasing = true;
        g_permission_release(permission, nullptr, nullptr);
        self->m_releasing = false;
    }
    self->updateSensitivity();
    // Nothing is reported for a right not held, as the view was already locked while polkit was
    // being asked.
    if (g_permission_get_allowed(permission))
        self->report(true);
}

void AuthorizationViewGtk::becomeUnavailable(const std::string& reason)
{
    m_state = State::Unavailable;
    m_unavailableReason = reason;
    const std::string tooltip = "Cannot unlock: " + reason;
    // This property is shown as markup, so characters such as & and < in the reason must be
    // escaped. The widget's own tooltip below takes plain text.
    char* markup = g_markup_escape_text(tooltip.c_str(), -1);
    g_object_set(m_lockButton, "tooltip-not-authorized", markup, nullptr);
    g_free(markup);
    gtk_widget_set_tooltip_text(m_lockButton, tooltip.c_str());
    updateSensitivity();
    log("AuthorizationView: the right " + m_rightName + " cannot be checked, so the view stays locked: " + reason);
}

void AuthorizationViewGtk::onAllowedChanged(GObject*, GParamSpec*, gpointer data)
{
    auto* self = static_cast<AuthorizationViewGtk*>(data);
    self->updateSensitivity();
    if (self->m_releasing)
        return;
    const bool unlocked = self->isUnlocked();
    // A new unlock overrides an earlier wish to lock.
    if (unlocked)
        self->m_lockRequested = false;
    self->report(unlocked);
}

bool AuthorizationViewGtk::deauthorize(const std::shared_ptr<Object>&)
{
    // Remembered even while polkit has not answered, so that onPermissionReady() can give back a
    // right that turns out to be held.
    m_lockRequested = true;
    if (isUnlocked() && g_permission_get_can_release(m_permission)) {
        // Changes notified during the call stay silent, as the lock is reported once at the end.
        m_releasing = true;
        GError* error = nullptr;
        if (!g_permission_release(m_permission, nullptr, &error)) {
            log("AuthorizationView: the right " + m_rightName + " could not be given back: "
                + (error ? error->message : "no reason given"));
            g_clear_error(&error);
        }
        m_releasing = false;
    }
    updateSensitivity();
    if (isUnlocked())
        return false;
    report(false);
    return true;
}

bool AuthorizationViewGtk::isUnlocked() const
{
    return m_state == State::Ready && m_permission && g_permission_get_allowed(m_permission);
}

void AuthorizationViewGtk::updateSensitivity()
{
    // The lock button decides from the permission whether it can act; the box around it
    // keeps it insensitive while the user may not unlock.
    const bool mayUnlock = (m_flags & AuthorizationFlagInteractionAllowed) != 0;
    // With a held right but no interaction flag the box stays sensitive, so the user can still
    // lock; once locked, it turns insensitive.
    gtk_widget_set_sensitive(m_widget, m_state == State::Ready && (mayUnlock || isUnlocked()));
}

void AuthorizationViewGtk::report(bool unlocked)
{
    // The local pointer keeps the delegate alive during the call.
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    if (unlocked)
        delegate->authorizationViewDidAuthorize(*this);
    else
        delegate->authorizationViewDidDeauthorize(*this);
}

}  // namespace platform::linux_backend
