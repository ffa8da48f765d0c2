/*
 * Runs a lock button over a polkit permission, with questions whose answers arrive later. Setting
 * a right name drops the old permission and asks the factory for a new one; the answer makes the
 * view Ready or Unavailable, and a click then acquires the permission or locks again. Each
 * outstanding question carries a heap-allocated PendingRequest pointing back to the view, and the
 * view nulls that pointer when it lets go, so a late answer finds null instead of a dead view.
 * After a change of lock state, update() redraws the button from the fields before report() tells
 * the delegate.
 */
#include "AuthorizationViewGtk.h"

#include <polkit/polkit.h>

#include <platform/Log.h>

namespace platform::linux_backend {

namespace {

constexpr const char* LockedIcon = "changes-prevent-symbolic";
constexpr const char* UnlockedIcon = "changes-allow-symbolic";

void polkitPermission(const std::string& rightName, AuthorizationViewGtk::PermissionReady ready)
{
    // A C callback carries only a pointer, so the function object moves to the heap; the
    // unique_ptr in the lambda frees it after the one answer.
    auto* callback = new AuthorizationViewGtk::PermissionReady(std::move(ready));
    // No subject: polkit asks about this process.
    polkit_permission_new(rightName.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<AuthorizationViewGtk::PermissionReady> answer(static_cast<AuthorizationViewGtk::PermissionReady*>(data));
            GError* error = nullptr;
            GPermission* permission = polkit_permission_new_finish(result, &error);
            (*answer)(permission, permission ? std::string() : std::string(error ? error->message : "polkit gave no answer"));
            g_clear_error(&error);
        },
        callback);
}

// Gives a right back without waiting; a failure is worth a line, since the right stays held.
void releaseInBackground(GPermission* permission, const std::string& rightName)
{
    // The pending call keeps its own reference to the permission, so the view may drop its
    // reference straight after. The name is copied for the same reason: the view's may have
    // changed by the time the answer comes.
    g_permission_release_async(permission, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::string> right(static_cast<std::string*>(data));
            GError* error = nullptr;
            if (!g_permission_release_finish(G_PERMISSION(source), result, &error)) {
                log("AuthorizationView: the right " + *right + " could not be given back: "
                    + (error ? error->message : "no reason given"));
                g_clear_error(&error);
            }
        },
        new std::string(rightName));
}

}  // namespace

AuthorizationViewGtk::AuthorizationViewGtk()
    : AuthorizationViewGtk(polkitPermission)
{
}

AuthorizationViewGtk::AuthorizationViewGtk(PermissionFactory factory)
    : m_factory(std::move(factory))
    , m_lockButton(GTK_WIDGET(g_object_ref_sink(gtk_button_new_with_label(""))))
    , m_lockImage(gtk_image_new_from_icon_name(LockedIcon, GTK_ICON_SIZE_BUTTON))
{
    gtk_button_set_image(GTK_BUTTON(m_lockButton), m_lockImage);
    gtk_button_set_always_show_image(GTK_BUTTON(m_lockButton), TRUE);
    g_signal_connect(m_lockButton, "clicked", G_CALLBACK(onClicked), this);
    gtk_widget_show(m_lockButton);
    // No right is set yet, so this first pass leaves the button insensitive, labelled "Unlock" and
    // without a tooltip.
    update();
}

AuthorizationViewGtk::~AuthorizationViewGtk()
{
    dropPermission();
    // A container may keep the button alive after the view is gone, and a click would then reach a
    // dead pointer.
    g_signal_handlers_disconnect_by_data(m_lockButton, this);
    g_object_unref(m_lockButton);
}

void AuthorizationViewGtk::dropPermission()
{
    // Requests are detached, not deleted: each one belongs to its callback, which still has to run
    // and free it.
    for (PendingRequest** request : {&m_pendingPermission, &m_unlocking}) {
        if (*request) {
            (*request)->view = nullptr;
            *request = nullptr;
        }
    }
    if (m_permission) {
        // Disconnecting comes before the unref because a release or acquire under way can keep the
        // permission alive, and its notify would still be sent to this view.
        g_signal_handlers_disconnect_by_data(m_permission, this);
        g_object_unref(m_permission);
        m_permission = nullptr;
    }
}

void AuthorizationViewGtk::setString(const char* rightName)
{
    const bool wasUnlocked = m_unlocked;
    m_unlocked = false;
    // Needs the old permission and the old right name, so it runs before dropPermission and before
    // m_rightName changes.
    giveBack();
    dropPermission();
    // Null counts as an empty name: the view ends in NoRight and no permission is asked for.
    m_rightName = rightName ? rightName : "";
    m_unavailableReason.clear();
    m_refusal.clear();
    m_state = m_rightName.empty() ? State::NoRight : State::Asking;
    update();
    if (wasUnlocked)
        report(false);
    if (m_rightName.empty())
        return;
    auto* request = new PendingRequest {this};
    m_pendingPermission = request;
    m_factory(m_rightName, [request](GPermission* permission, const std::string& reason) {
        std::unique_ptr<PendingRequest> owned(request);
        // The permission came with a reference of its own; with no view left to take it, it is
        // dropped here.
        if (!request->view) {
            if (permission)
                g_object_unref(permission);
            return;
        }
        // The request is freed when this lambda returns, so the view forgets it first; otherwise a
        // later dropPermission would write into freed memory.
        request->view->m_pendingPermission = nullptr;
        request->view->permissionReady(permission, reason);
    });
}

void AuthorizationViewGtk::setFlags(std::uint32_t flags)
{
    m_flags = flags;
    update();
}

void AuthorizationViewGtk::permissionReady(GPermission* permission, const std::string& reason)
{
    if (!permission) {
        becomeUnavailable(reason.empty() ? std::string("no permission") : reason);
        return;
    }
    // Takes over the reference that came with the answer; dropPermission gives it up.
    m_permission = permission;
    m_state = State::Ready;
    g_signal_connect(permission, "notify::allowed", G_CALLBACK(onAllowedChanged), this);
    // Whether polkit would grant the right already does not matter: the lock stays shut
    // until the user opens it.
    update();
}

void AuthorizationViewGtk::becomeUnavailable(const std::string& reason)
{
    m_state = State::Unavailable;
    m_unavailableReason = reason;
    update();
    log("AuthorizationView: the right " + m_rightName + " cannot be checked, so the view stays locked: " + reason);
}

void AuthorizationViewGtk::onClicked(GtkButton*, gpointer data)
{
    auto* self = static_cast<AuthorizationViewGtk*>(data);
    if (self->m_unlocked)
        self->lock();
    else
        self->unlock();
}

void AuthorizationViewGtk::unlock()
{
    // One unlock at a time: while m_unlocking is set, a further call does nothing. The flag is
    // checked here as well as in update(), so the rule does not rest on the button being
    // insensitive.
    if (m_state != State::Ready || m_unlocking || (m_flags & AuthorizationFlagInteractionAllowed) == 0)
        return;
    m_refusal.clear();
    m_unlocking = new PendingRequest {this};
    // Acquiring asks polkit with interaction allowed: its authentication agent may ask the
    // user first, or polkit answers at once.
    g_permission_acquire_async(m_permission, nullptr, onUnlockAnswered, m_unlocking);
    update();
}

void AuthorizationViewGtk::onUnlockAnswered(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<PendingRequest> request(static_cast<PendingRequest*>(data));
    GPermission* permission = G_PERMISSION(source);
    GError* error = nullptr;
    // Finished before the view is looked at, because the result and its error have to be collected
    // even when the view has detached.
    const bool granted = g_permission_acquire_finish(permission, result, &error);
    const std::string reason = error ? error->message : "polkit did not grant the right";
    g_clear_error(&error);
    AuthorizationViewGtk* self = request->view;
    if (!self)
        return;
    // Cleared before update(), which would otherwise still see a question outstanding and keep the
    // button insensitive.
    self->m_unlocking = nullptr;
    // Two cases end locked. A grant that a lock overtook is handed back if polkit can release it;
    // a refusal, overtaken or not, leaves its reason for the tooltip.
    if (request->overtaken || !granted) {
        if (request->overtaken && granted && g_permission_get_can_release(permission))
            releaseInBackground(permission, self->m_rightName);
        if (!granted)
            self->m_refusal = reason;
        self->update();
        return;
    }
    self->m_unlocked = true;
    self->m_obtained = g_permission_get_can_release(permission);
    self->update();
    self->report(true);
}

void AuthorizationViewGtk::onAllowedChanged(GObject*, GParamSpec*, gpointer data)
{
    // A right taken away (a kept authentication that ran out, revoked elsewhere) locks the
    // view; a right granted meanwhile opens nothing.
    auto* self = static_cast<AuthorizationViewGtk*>(data);
    // The signal fires for changes in both directions, and also after the view's own release. In
    // that last case m_unlocked is already false, so the delegate hears of the lock once.
    if (self->m_unlocked && !g_permission_get_allowed(self->m_permission)) {
        self->m_unlocked = false;
        // The right is already gone, so a later giveBack() must not try to release it.
        self->m_obtained = false;
        self->update();
        self->report(false);
    }
}

void AuthorizationViewGtk::giveBack()
{
    if (m_obtained && m_permission && g_permission_get_can_release(m_permission))
        releaseInBackground(m_permission, m_rightName);
    m_obtained = false;
}

void AuthorizationViewGtk::lock()
{
    // The question stays in m_unlocking until its answer arrives, so a click before then cannot
    // start a second one.
    if (m_unlocking)
        m_unlocking->overtaken = true;
    // Locked before the right goes, so that its going is not taken for a second lock.
    m_unlocked = false;
    giveBack();
    update();
    report(false);
}

bool AuthorizationViewGtk::deauthorize(const std::shared_ptr<Object>&)
{
    lock();
    return true;
}

void AuthorizationViewGtk::update()
{
    const bool mayUnlock = (m_flags & AuthorizationFlagInteractionAllowed) != 0;
    const bool ready = m_state == State::Ready;
    // An open lock can be closed even without the interaction flag: with flags 0 and m_unlocked
    // true the button stays sensitive, while with flags 0 and m_unlocked false it does not.
    gtk_widget_set_sensitive(m_lockButton, ready && (m_unlocked || (mayUnlock && !m_unlocking)));
    gtk_button_set_label(GTK_BUTTON(m_lockButton), m_unlocked ? "Lock" : "Unlock");
    gtk_image_set_from_icon_name(GTK_IMAGE(m_lockImage), m_unlocked ? UnlockedIcon : LockedIcon, GTK_ICON_SIZE_BUTTON);
    // The first matching case wins, so an old refusal shows only while the view is locked. No
    // match, as while the permission is being asked for, passes null and removes the tooltip.
    std::string tooltip;
    if (m_state == State::Unavailable)
        tooltip = "Cannot unlock: " + m_unavailableReason;
    else if (m_unlocked)
        tooltip = "Click to lock and prevent further changes";
    else if (!m_refusal.empty())
        tooltip = "Not unlocked: " + m_refusal;
    else if (ready && mayUnlock)
        tooltip = "Click to unlock and make changes";
    gtk_widget_set_tooltip_text(m_lockButton, tooltip.empty() ? nullptr : tooltip.c_str());
}

void AuthorizationViewGtk::report(bool unlocked)
{
    // The shared pointer keeps the delegate alive during the call; when the delegate is gone, the
    // report is dropped.
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    if (unlocked)
        delegate->authorizationViewDidAuthorize(*this);
    else
        delegate->authorizationViewDidDeauthorize(*this);
}

}  // namespace platform::linux_backend
