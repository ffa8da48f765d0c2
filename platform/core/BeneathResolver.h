#pragma once

#include <string>
#include <string_view>

namespace platform {

// Opens a folder below another folder's descriptor by a relative path that someone else may be
// changing meanwhile: never through a symbolic link, never onto another file system (a mount
// point, bind mounts included), never above the starting folder. Uses openat2 with
// RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV where the kernel has it, and opens
// one component at a time from its parent's descriptor, with O_NOFOLLOW, where it does not.
class BeneathResolver {
public:
    enum class Method { Best, ComponentByComponent };

    // A descriptor (O_PATH: a base for *at calls) of the folder at relative below the folder
    // open at dirFd, or -1 with errno set: ELOOP when a component is a symbolic link, ENOTDIR
    // when one is not a folder, EXDEV when one is on another file system, EINVAL when relative
    // is not a path of plain names ("a/b": no leading, doubled or trailing separator, no "." or
    // ".."), or what opening gave otherwise. An empty relative gives a copy of dirFd.
    static int openFolder(int dirFd, const std::string& relative, Method method = Method::Best);

    // Whether relative is a path of plain names: not empty, no leading, doubled or trailing
    // separator, no "." or "..".
    static bool isPlainRelativePath(std::string_view relative);
};

}  // namespace platform
