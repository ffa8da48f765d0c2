#pragma once

#include <string>
#include <vector>

namespace platform::fake {

// The ordered record of the platform calls a test cares about, one line of text per call.
class Journal {
public:
    void record(std::string line) { m_lines.push_back(std::move(line)); }
    const std::vector<std::string>& lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    std::vector<std::string> m_lines;
};

}  // namespace platform::fake
