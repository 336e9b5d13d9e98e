/*
 * Passes the LinkOpener call on to openUrl() and returns its result unchanged.
 */
#include "engine/platform/SystemLinkOpener.h"

#include "engine/platform/Application.h"

namespace eng {

bool SystemLinkOpener::open(const std::string& url) {
    return openUrl(url);
}

} // namespace eng
