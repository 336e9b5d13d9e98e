#pragma once
// Opening an address in the desktop's browser or mail program. The platform layer
// provides the real opener; tests and headless runs use NullLinkOpener.
#include <string>
#include <vector>

namespace eng {

class LinkOpener {
  public:
    virtual ~LinkOpener() = default;
    /// Opens http(s) or mailto addresses only; false when refused or failed.
    virtual bool open(const std::string& url) = 0;
};

/// Opens nothing and remembers what it was asked to open.
class NullLinkOpener : public LinkOpener {
  public:
    bool open(const std::string& url) override {
        opened.push_back(url);
        return false;
    }
    std::vector<std::string> opened;
};

} // namespace eng
