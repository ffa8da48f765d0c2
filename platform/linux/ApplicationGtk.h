#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gio/gio.h>

#include <platform/Application.h>
#include <platform/PropertyList.h>

namespace platform::linux_backend {

class WindowGtk;

// The application on a GLib main loop with GTK. Every command-line argument, whatever it looks
// like, becomes an open-document request, delivered to the delegate in order from inside the
// loop but never during a synchronous wait (SynchronousWaitGLib). Where a session bus exists
// one instance runs per session: a second launch hands its arguments (and its current folder,
// for relative paths) to the running one and ends.
class ApplicationGtk : public Application {
public:
    // applicationId may be empty or invalid: then every launch is its own instance.
    // argc and argv are main's and must outlive the application.
    ApplicationGtk(const std::string& applicationId, int argc, char** argv);
    ~ApplicationGtk() override;

    void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) override { m_delegate = std::move(delegate); }
    std::shared_ptr<ApplicationDelegate> delegate() const override { return m_delegate.lock(); }
    // Returns only when the loop stops, which a running launcher never asks for.
    void run() override;
    [[noreturn]] void terminate(const std::shared_ptr<Object>& sender) override;
    std::shared_ptr<Window> mainWindow() override;
    void endSheet(const std::shared_ptr<Window>& sheet) override;

    // Every launch runs on its own, with no forwarding to a running instance. Call before run().
    void setNonUnique();

    // Runs at terminate, before the process ends: what must still finish (pending opens).
    void setBeforeExit(std::function<void()> beforeExit) { m_beforeExit = std::move(beforeExit); }

    // Windows made for interface definitions; when the user has closed the last one that was
    // shown, the program ends, as nothing else would let the user quit it.
    std::shared_ptr<WindowGtk> makeWindow(const PlistDict& properties);

    // The request path for an argument of a command line from another process: a relative
    // path is taken against that process's folder when something exists there or here.
    static std::string resolveRemoteArgument(const std::string& argument, const std::string& remoteFolder);

private:
    static void onStartup(GApplication*, gpointer self);
    static int onCommandLine(GApplication*, GApplicationCommandLine* commandLine, gpointer self);
    static gboolean deliverNextRequest(gpointer self);
    void windowClosed();

    GApplication* m_application;
    int m_argc;
    char** m_argv;
    std::weak_ptr<ApplicationDelegate> m_delegate;
    std::deque<std::string> m_pendingRequests;
    guint m_deliverySource = 0;
    std::vector<std::weak_ptr<WindowGtk>> m_windows;
    std::function<void()> m_beforeExit;
    // Work deferred past a synchronous wait checks that the application still exists.
    std::shared_ptr<void> m_alive = std::make_shared<int>(0);
};

}  // namespace platform::linux_backend
