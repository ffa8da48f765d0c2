#pragma once

#include <memory>
#include <string>

#include <platform/Object.h>

namespace platform {

class Application;
class Window;

// Receives the application's requests. Only the open-document request exists here.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    // Asks the delegate to open one document; true when it was opened. Called on the main
    // thread from the event loop, once per requested path, in the order the requests came.
    virtual bool applicationOpenFile(Application& application, const std::string& filename) = 0;
};

// The process's application object: its delegate and its event loop. The installed platform
// owns it for the whole process.
class Application : public Object {
public:
    std::string className() const override { return "NSApplication"; }

    static Application& sharedApplication();

    // The application does not keep its delegate alive.
    virtual void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) = 0;
    virtual std::shared_ptr<ApplicationDelegate> delegate() const = 0;

    // Runs the event loop on the calling (main) thread. Open-document requests that came with
    // the launch reach the delegate from inside the loop.
    virtual void run() = 0;

    // Ends the process with status 0 and does not return on a real backend. A test backend
    // records the request and returns.
    virtual void terminate(const std::shared_ptr<Object>& sender) = 0;

    // The window that has the main focus, or none.
    virtual std::shared_ptr<Window> mainWindow() = 0;
    // Ends the sheet shown in (or as) the given window.
    virtual void endSheet(const std::shared_ptr<Window>& sheet) = 0;
};

}  // namespace platform
