#pragma once

#include <string>
#include <vector>

#include <glib.h>

#include <platform/ScriptValue.h>

namespace platform::linux_backend {

// The arguments of the one constant function body through which every page call runs:
// "name" (the page function's name), "text" and "argsJson". A call with one string argument
// that a GVariant string can carry (valid UTF-8 without NUL) sends it as "text", untouched,
// with an empty "argsJson"; any other argument list goes as the JSON text of the list in
// "argsJson" (see ScriptArgumentsJson), with an empty "text". The body tells the two apart by
// the empty "argsJson", which a JSON array never is.
class ScriptCallArguments {
public:
    // A floating a{sv}. It borrows the bytes of a plain text argument, so arguments must stay
    // alive and unchanged until the value is freed. name must be valid UTF-8 without NUL.
    static GVariant* build(const std::string& name, const std::vector<ScriptValue>& arguments);

    // The one argument's text when the list travels as plain text, else nullptr.
    static const std::string* plainText(const std::vector<ScriptValue>& arguments);
};

}  // namespace platform::linux_backend
