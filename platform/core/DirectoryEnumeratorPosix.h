#pragma once

#include <memory>
#include <optional>
#include <string>

#include <platform/DirectoryEnumerator.h>
#include <platform/FileManager.h>

#include "FolderStack.h"

namespace platform {

// The deep walk that FileManager hands out: one folder read at a time, every descent made by
// name from the parent's descriptor without following a link, and made only when the next
// entry is asked for, so a folder the caller removed after it was reported is not entered.
class DirectoryEnumeratorPosix final : public DirectoryEnumerator {
public:
    // Null when the folder at path cannot be opened or read. onError, when given, hears of each
    // folder below it that cannot be entered or read.
    static std::unique_ptr<DirectoryEnumeratorPosix> open(const std::string& path,
        FileManager::EnumerationErrorHandler onError);

    std::optional<std::string> nextObject() override;

private:
    DirectoryEnumeratorPosix(std::string path, FileManager::EnumerationErrorHandler onError);

    void descendIntoPending();
    void report(const std::string& relative, int code) const;

    std::string m_path;
    FileManager::EnumerationErrorHandler m_onError;
    FolderStack m_folders;
    std::optional<std::string> m_pendingFolder;
};

}  // namespace platform
