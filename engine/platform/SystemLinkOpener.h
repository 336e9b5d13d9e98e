#pragma once
// Links opened with the desktop's own opener (xdg-open), started without a shell.
#include "engine/services/LinkOpener.h"

namespace eng {

class SystemLinkOpener : public LinkOpener {
  public:
    bool open(const std::string& url) override;
};

} // namespace eng
